/*
 * Runs jobs on libpvm3 tasks with no project code between them. raw_queue hands one job to each
 * task in turn. Each time a result arrives, it stores the result and sends the next job to the
 * task that returned it, then drains the jobs still out. jobline is shared by every function here
 * and must be reset before any receive. It holds, per job, the index of the worker holding it, or
 * one of the two negative markers. receive_result finds a result's job by a linear search of it.
 */
#include "bench/raw_queue.hpp"

#include <pvm3.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace bench {

namespace {

// population must not exceed this, the size of jobline.
constexpr int max_jobs = 200;
// Both markers are negative so they never equal a worker index, which counts from 0.
constexpr int not_handed_out = -1;
constexpr int result_in = -2;

std::array<int, max_jobs> jobline;

// Message layout: flag 1, the count, then per_job reals from element (k-1)*per_job; for k=3 and
// per_job=4, elements 8..11.
void send_job(int tid, int tag, int k, int per_job, const double* input) {
  int flag = 1;
  int count = per_job;
  pvm_initsend(PvmDataDefault);
  pvm_pkint(&flag, 1, 1);
  pvm_pkint(&count, 1, 1);
  pvm_pkdouble(const_cast<double*>(input + static_cast<std::ptrdiff_t>(k - 1) * per_job), per_job, 1);
  pvm_send(tid, tag);
}

// Up to this many tasks a result's packed index is unique; beyond it the index repeats across
// sub-pools.
constexpr int task_list_room = 33;

// The worker a result names: its index; in a pool of sub-pools, whose indices repeat from
// one sub-pool to the next, the place of the task that sent it.
int worker_of_result(int bufid, std::span<const int> tids) {
  int who = 0;
  // Unpacked in both cases so that the buffer's read position reaches the result count
  // receive_result unpacks next.
  pvm_upkint(&who, 1, 1);
  if (tids.size() <= task_list_room) return who;
  int bytes = 0, tag = 0, source = 0;
  // Beyond one list, the sender's tid from the buffer is matched against tids, and its position is
  // the worker.
  pvm_bufinfo(bufid, &bytes, &tag, &source);
  for (std::size_t w = 0; w < tids.size(); ++w) {
    if (tids[w] == source) return static_cast<int>(w);
  }
  return -1;
}

// Receives one result and stores it under the job its sender holds; returns the sender.
int receive_result(int tag, std::span<const int> tids, int population, double* results, int& result_count) {
  // -1 takes a result from any task.
  const int who = worker_of_result(pvm_recv(-1, tag), tids);
  int job = 0;
  for (int k = 1; k <= population; ++k) {
    if (jobline[static_cast<std::size_t>(k - 1)] == who) {
      job = k;
      break;
    }
  }
  if (job == 0) {
    std::fprintf(stderr, "raw_queue: a result from worker %d, which holds no job\n", who);
    std::exit(1);
  }
  // Marking the job done keeps the search from matching it again to the same worker, which may
  // next hold a newer job.
  jobline[static_cast<std::size_t>(job - 1)] = result_in;
  pvm_upkint(&result_count, 1, 1);
  // The stride is the count read from this message; job 3 with a count of 2 fills elements 4 and
  // 5.
  pvm_upkdouble(results + static_cast<std::ptrdiff_t>(job - 1) * result_count, result_count, 1);
  return who;
}

}  // namespace

void raw_queue(int tag, std::span<const int> tids, int population, int per_job, const double* input,
               double* results, int& result_count) {
  // jobline is global, so each call starts from a clean table.
  jobline.fill(not_handed_out);
  const int workers = static_cast<int>(tids.size());
  int jobindex = 0;
  // Hands out min(workers, population) jobs, one per task in order.
  for (int w = 0; w < workers && jobindex < population; ++w) {
    ++jobindex;
    send_job(tids[static_cast<std::size_t>(w)], tag, jobindex, per_job, input);
    jobline[static_cast<std::size_t>(jobindex - 1)] = w;
  }
  // Each refill follows one received result, so this many results are still out when refilling
  // ends.
  const int outstanding = jobindex;
  while (jobindex < population) {
    const int who = receive_result(tag, tids, population, results, result_count);
    ++jobindex;
    send_job(tids[static_cast<std::size_t>(who)], tag, jobindex, per_job, input);
    jobline[static_cast<std::size_t>(jobindex - 1)] = who;
  }
  for (int n = 0; n < outstanding; ++n) receive_result(tag, tids, population, results, result_count);
}

}  // namespace bench
