// Starts a worker pool with x_sp_c on a real virtual machine of several hosts and checks
// where every task landed:
//
//   spawn_check WORKER NPROC STRT SHFT HOST_OF_START_1 ... HOST_OF_START_NPROC
//
// WORKER is a probe that answers its parent with the name its own host gives it, so the
// host of every start is confirmed by the task that runs there, not by what the spawner
// believes. Start k's task is found in slot k-1 of the spawn list registered under WORKER.
// Exit status 0 when every start landed on its host; fort.1 holds the spawner's log.
#include <pvm3.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "communicate/process_table.hpp"
#include "communicate/spawn.hpp"
#include "probe_answer.h"
#include "textio/textio.hpp"

namespace {

std::int32_t number(std::string_view text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    std::fprintf(stderr, "spawn_check: '%.*s' is not a number\n", static_cast<int>(text.size()), text.data());
    textio::stop(2);
  }
  return value;
}

struct answer {
  std::int32_t from = 0;
  std::string host;
};

answer next_answer() {
  const int buf = pvm_recv(-1, probe_answer_tag);
  int bytes = 0, tag = 0, len = 0;
  answer got;
  pvm_bufinfo(buf, &bytes, &tag, &got.from);
  pvm_upkint(&len, 1, 1);
  if (len < 0 || len >= probe_name_size) return got;
  std::vector<char> name(static_cast<std::size_t>(len) + 1, '\0');
  pvm_upkbyte(name.data(), len, 1);
  got.host.assign(name.data(), static_cast<std::size_t>(len));
  return got;
}

// Which start a task identifier came from: its slot in the spawn list, or -1.
int slot_of(const communicate::procinfo& entry, std::int32_t tid) {
  for (int k = 0; k < entry.nproc; ++k) {
    if (entry.tids[static_cast<std::size_t>(k)] == tid) return k;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: spawn_check WORKER NPROC STRT SHFT HOST_OF_START_1 ...\n");
    return 2;
  }
  const std::string_view worker = argv[1];
  const std::int32_t nproc = number(argv[2]);
  const std::int32_t strt = number(argv[3]);
  const std::int32_t shft = number(argv[4]);
  if (nproc < 0 || argc != 5 + nproc) {
    std::fprintf(stderr, "spawn_check: give the host of each of the %d starts\n", nproc);
    return 2;
  }

  communicate::x_sp_c(worker, nproc, strt, shft);
  const communicate::procinfo& entry = communicate::p_info(communicate::findelm(worker));

  std::vector<std::string> landed(static_cast<std::size_t>(nproc));
  bool ok = entry.nproc == nproc;
  for (std::int32_t answered = 0; ok && answered < nproc; ++answered) {
    const answer got = next_answer();
    const int slot = slot_of(entry, got.from);
    if (slot < 0) {
      std::fprintf(stderr, "spawn_check: an answer from t%x, which is in no slot\n", got.from);
      ok = false;
      break;
    }
    landed[static_cast<std::size_t>(slot)] = got.host;
  }
  for (std::int32_t k = 0; k < nproc; ++k) {
    const std::string_view expected = argv[5 + k];
    const std::string& host = landed[static_cast<std::size_t>(k)];
    std::printf("start %d: task in slot %d runs on %s (expected %s)\n", k + 1, k, host.c_str(), argv[5 + k]);
    if (host != expected) ok = false;
  }
  pvm_exit();
  if (!ok) std::fprintf(stderr, "spawn_check: the tasks did not land where they should\n");
  textio::stop(ok ? 0 : 1);
}
