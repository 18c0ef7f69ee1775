/* The C interface's farms in sequence in one process, on the test worker (which answers
   candidate (t, d) with fitness 1000 t + d on the test tables this program writes):

     refusals     settings by name refused with the master's own lines and status 2, the
                  farm unchanged after them
     timeout      a hung worker ended by the setting job-timeout
     poison       a candidate that ends every worker stopped by max-attempts
     respawn      a worker killed at its first job replaced
     records      the jobs record and the trace written
     journal      a journal taken up by the next farm
     sequence     after the last generation the farm is closed; evalfarm_open begins a
                  fresh one
     threads      a second thread's calls while a generation is under way: status 3 and
                  the line, never a crash
     signals      the farm's SIGTERM between two generations ends the farm at the next
                  call; the program's own handler is back afterwards

   Run inside a virtual machine whose spawn path holds the test worker as vx, with
   FARM_LOGDIR set, in an empty directory. Each case runs in turn in the same process. */
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "evalfarm.h"

static double listin[EVALFARM_MAX_REALS];
static double plistout[EVALFARM_MAX_REALS];
static int failures = 0;

#define CHECK(condition, ...)                                  \
  do {                                                         \
    if (!(condition)) {                                        \
      fprintf(stderr, "farm_library: %s:%d: ", __FILE__, __LINE__); \
      fprintf(stderr, __VA_ARGS__);                            \
      fputc('\n', stderr);                                     \
      ++failures;                                              \
    }                                                          \
  } while (0)

static int32_t set(const char* name, const char* value) {
  return evalfarm_set(name, (int32_t)strlen(name), value, (int32_t)strlen(value));
}

static int line_is(const char* expected) {
  char line[400];
  const int32_t length = evalfarm_stop_line(line, (int32_t)sizeof line);
  if (length == (int32_t)strlen(expected) && memcmp(line, expected, strlen(expected)) == 0) return 1;
  fprintf(stderr, "farm_library: line [%.*s], expected [%s]\n", (int)(length < 400 ? length : 400), line, expected);
  return 0;
}

static void write_test_tables(void) {
  const char* names[] = {"seq_d.in", "seq_t.in"};
  for (int n = 0; n < 2; ++n) {
    FILE* out = fopen(names[n], "w");
    fprintf(out, "200\n");
    for (int v = 1; v <= 200; ++v) fprintf(out, "%d.0%c", v, v % 10 == 0 ? '\n' : ' ');
    for (int r = 1; r <= 20; ++r) {
      for (int k = 0; k < 10; ++k) fprintf(out, " %d", r + k);
      fputc('\n', out);
    }
    fclose(out);
  }
}

static void disturb(const char* what) {
  setenv("FARM_TEST_DISTURB", what, 1);
  setenv("PVM_EXPORT", "FARM_LOGDIR:FARM_TEST_DISTURB", 1);
}

/* Candidates (t, 1) to (t, n); returns evalfarm_subfort's status, and checks the answers. */
static int32_t generation(int32_t maxgen, int t, int n) {
  for (int j = 1; j <= n; ++j) {
    listin[2 * j - 2] = t;
    listin[2 * j - 1] = j;
  }
  const int32_t status = evalfarm_subfort(maxgen, n, listin, EVALFARM_MAX_REALS, plistout, EVALFARM_MAX_REALS);
  for (int j = 1; status == 0 && j <= n; ++j) {
    CHECK(plistout[2 * j - 2] == 1000.0 * t + j, "candidate (%d, %d): fitness %f", t, j, plistout[2 * j - 2]);
  }
  return status;
}

static int count_in_file(const char* path, const char* text) {
  FILE* in = fopen(path, "r");
  if (in == NULL) return -1;
  char line[512];
  int count = 0;
  while (fgets(line, sizeof line, in) != NULL) count += strstr(line, text) != NULL;
  fclose(in);
  return count;
}

static void refusals(void) {
  static const struct {
    const char* name;
    const char* value;
    const char* line;
  } refused[] = {
      {"job-timeout", "0",
       "master: --job-timeout: expects a whole number from 1 to 2147483647, not \"0\". Run master --help for the options."},
      {"max-attempts", "many",
       "master: --max-attempts: expects a whole number from 0 to 2147483647, not \"many\". Run master --help for the options."},
      {"colour", "red", "master: unknown option \"--colour\". Run master --help for the options."},
      {"generations", "3", "master: unknown option \"--generations\". Run master --help for the options."},
  };
  CHECK(evalfarm_set_pool("vx", 2, 2, 0, 1) == 0, "a good pool refused");
  for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i) {
    CHECK(set(refused[i].name, refused[i].value) == EVALFARM_STATUS_REFUSED, "%s=%s not refused", refused[i].name,
          refused[i].value);
    CHECK(line_is(refused[i].line), "%s", refused[i].name);
  }
  /* Refused as a whole: the pool stays the one of two workers. */
  CHECK(evalfarm_set_pool("vx", 2, 3, -1, 1) == EVALFARM_STATUS_REFUSED, "a negative start rotation taken");
  CHECK(line_is("master: --start-rotation: expects a whole number from 0 to 2147483647, not \"-1\". "
                "Run master --help for the options."),
        "set_pool");
  CHECK(evalfarm_setting_kind("respawn", 7) == EVALFARM_SETTING_FLAG, "respawn is a flag");
  CHECK(evalfarm_setting_kind("journal", 7) == EVALFARM_SETTING_VALUE, "journal takes a value");
  CHECK(evalfarm_setting_kind("colour", 6) == EVALFARM_SETTING_UNKNOWN, "colour is no setting");
  CHECK(generation(1, 1, 3) == 0, "the generation after the refusals failed");
  CHECK(count_in_file("fort.1", "prmhost(1)=") == 2, "the pool was not the two workers set before the refusals");
}

static void timeout(void) {
  disturb("sleeper"); /* worker 3 never answers its first job */
  CHECK(evalfarm_open() == 0, "open");
  CHECK(evalfarm_set_pool("vx", 2, 4, 0, 1) == 0 && set("job-timeout", "1") == 0, "settings refused");
  CHECK(generation(1, 2, 8) == 0, "a generation with a hung worker failed");
  /* Worker 3 at least; on a loaded machine another slow job may pass the second too. */
  CHECK(count_in_file("fort.1", "worker           3 killed, job") == 1, "worker 3 was not killed for its overdue job");
  disturb("");
}

static void poison(void) {
  disturb("poison"); /* every worker ends at candidate (3, 5) */
  CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 4, 0, 1) == 0 && set("max-attempts", "2") == 0, "settings");
  CHECK(generation(1, 3, 6) == 1, "the poison candidate did not stop the farm");
  char line[400];
  const int32_t length = evalfarm_stop_line(line, (int32_t)sizeof line - 1);
  line[length < 399 ? length : 399] = '\0';
  CHECK(strstr(line, "ended 2 workers, as many as a candidate may") != NULL, "the line: %s", line);
  disturb("");
}

/* The path of the test worker's note of its first job: "<tid> <pid>" in started_<index>. */
static void started_note(int index, char* path, size_t room) {
  snprintf(path, room, "%s/started_%d", getenv("FARM_LOGDIR"), index);
}

static int wait_for_file(const char* path) {
  for (int wait = 0; wait < 6000 && access(path, F_OK) != 0; ++wait) usleep(10000);
  return access(path, F_OK) == 0;
}

static void* kill_worker_1(void* unused) {
  (void)unused;
  char path[4096];
  started_note(1, path, sizeof path);
  int tid = 0, pid = 0;
  FILE* note = wait_for_file(path) ? fopen(path, "r") : NULL;
  if (note != NULL && fscanf(note, "%d %d", &tid, &pid) == 2) kill(pid, SIGKILL);
  if (note != NULL) fclose(note);
  return NULL;
}

static void respawn(void) {
  disturb("slow"); /* 200 ms a job; worker 1 is killed at its first job */
  char path[4096];
  started_note(1, path, sizeof path);
  remove(path);
  CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 2, 0, 1) == 0 && set("respawn", "yes") == 0, "settings");
  pthread_t killer;
  pthread_create(&killer, NULL, kill_worker_1, NULL);
  CHECK(generation(1, 1, 8) == 0, "the generation with a killed worker failed");
  pthread_join(killer, NULL);
  CHECK(count_in_file("fort.1", "worker           1 replaced; new tid=") == 1, "the killed worker was not replaced");
  disturb("");
}

static void records(void) {
  CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 2, 0, 1) == 0, "open");
  CHECK(set("jobs", "jobs.jsonl") == 0 && set("trace", "trace.json") == 0, "settings");
  CHECK(generation(1, 4, 3) == 0, "the generation failed");
  CHECK(count_in_file("jobs.jsonl", "\"event\":\"evaluation\"") == 3, "the jobs record lacks the evaluations");
  CHECK(count_in_file("trace.json", "]") >= 1, "the trace was not closed");
}

static void journal(void) {
  for (int farm = 0; farm < 2; ++farm) {
    CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 2, 0, 1) == 0, "open");
    CHECK(set("journal", "run.journal") == 0 && set("resume", "true") == 0, "settings");
    CHECK(generation(2, 1, 3) == 0, "the first generation failed");
    CHECK(evalfarm_close() == 0, "close");
  }
  CHECK(count_in_file("fort.1", "journal resumed, results taken=           3") == 1, "the journal was not taken up");
}

static void sequence(void) {
  /* The last farm ended with its last generation. */
  CHECK(set("workers", "3") == 1, "a setting of a closed farm taken");
  CHECK(line_is(" ERROR evalfarm_set: the farm is closed; evalfarm_open begins a new one"), "closed");
  CHECK(evalfarm_open() == 0, "open");
  CHECK(set("workers", "3") == 0, "a setting of an open farm refused");
  CHECK(generation(2, 3, 2) == 0 && generation(2, 4, 5) == 0, "the farm after a farm failed");
  CHECK(count_in_file("fort.10", " gen=") == 2, "fort.10 is not the second farm's alone");
  CHECK(count_in_file("fort.1", "prmhost(1)=") == 3, "the second farm's pool was not its own");
  CHECK(evalfarm_close() == 0, "closing a closed farm");
}

/* A pool of two sub-pools (33 and 2) with tail copies, longest first and reuse of results:
   the same generation twice, the second made of reused results alone. */
static void faster(void) {
  CHECK(evalfarm_open() == 0 && set("workers", "35") == 0, "open");
  CHECK(set("tail-copies", "true") == 0 && set("order", "longest-first") == 0 && set("reuse-results", "true") == 0,
        "settings");
  CHECK(generation(2, 2, 20) == 0 && generation(2, 2, 20) == 0, "a generation failed");
  CHECK(count_in_file("fort.1", "prmhost(1)=") == 35, "the pool was not of 35 workers");
  CHECK(count_in_file("fort.1", "results reused=          20 evaluated=           0") == 1,
        "the second generation was not all reused");
}

static void* evaluate_in_thread(void* status) {
  *(int32_t*)status = generation(1, 5, 6);
  return NULL;
}

static void threads(void) {
  disturb("slow"); /* every job takes 200 ms; a worker's first job leaves started_<index> */
  char started[4096];
  started_note(0, started, sizeof started);
  remove(started);
  CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 2, 0, 1) == 0, "open");
  int32_t status = -1;
  pthread_t other;
  pthread_create(&other, NULL, evaluate_in_thread, &status);
  CHECK(wait_for_file(started), "the other thread's generation never started");
  CHECK(generation(1, 6, 1) == EVALFARM_STATUS_BUSY, "a second generation went in");
  CHECK(line_is("the farm is evaluating a generation in another thread"), "busy");
  CHECK(evalfarm_close() == EVALFARM_STATUS_BUSY, "the farm was closed under the other thread");
  pthread_join(other, NULL);
  CHECK(status == 0, "the other thread's generation: status %d", (int)status);
  disturb("");
}

static volatile sig_atomic_t own_handler_calls = 0;
static void own_handler(int number) {
  (void)number;
  ++own_handler_calls;
}

static void (*handler_of(int number))(int) {
  struct sigaction now;
  sigaction(number, NULL, &now);
  return now.sa_handler;
}

static void set_handler(int number, void (*handler)(int)) {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  sigaction(number, &action, NULL);
}

static void signals(void) {
  set_handler(SIGTERM, own_handler);
  CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 2, 0, 1) == 0, "open");
  CHECK(generation(3, 1, 2) == 0, "the first generation failed");
  CHECK(handler_of(SIGTERM) != own_handler && handler_of(SIGINT) != SIG_DFL, "the farm's handlers are not in place");
  raise(SIGTERM); /* between two generations: noted, acted on in the next call */
  CHECK(own_handler_calls == 0, "the program's handler ran while the farm was open");
  CHECK(generation(3, 2, 2) == 128 + SIGTERM, "the interrupted farm's call did not end it");
  CHECK(line_is(" ERROR x_cque_c: interrupted by signal=          15"), "interrupted");
  CHECK(handler_of(SIGTERM) == own_handler && handler_of(SIGINT) == SIG_DFL, "the dispositions were not restored");
  raise(SIGTERM);
  CHECK(own_handler_calls == 1, "the program's handler did not run after the farm");
  CHECK(count_in_file("fort.10", " gen=") == 1, "fort.10 lacks the generation before the signal");

  /* A signal the program ignores (as under nohup) stays ignored while the farm is open:
     it ends nothing. */
  set_handler(SIGHUP, SIG_IGN);
  CHECK(evalfarm_open() == 0 && evalfarm_set_pool("vx", 2, 2, 0, 1) == 0, "open");
  CHECK(generation(2, 1, 2) == 0, "the first generation failed");
  CHECK(handler_of(SIGHUP) == SIG_IGN, "the ignored SIGHUP was taken over by the farm");
  raise(SIGHUP);
  CHECK(generation(2, 2, 2) == 0, "an ignored SIGHUP ended the farm");
  CHECK(count_in_file("fort.10", "MAXFITNESS:") == 1, "the farm did not reach its end");
  CHECK(handler_of(SIGHUP) == SIG_IGN, "SIGHUP is no longer ignored after the farm");
  set_handler(SIGHUP, SIG_DFL);
}

int main(void) {
  write_test_tables();
  evalfarm_return_on_stop(1);
  static const struct {
    const char* name;
    void (*run)(void);
  } cases[] = {{"refusals", refusals}, {"timeout", timeout}, {"sequence", sequence}, {"poison", poison},
               {"respawn", respawn}, {"records", records}, {"journal", journal}, {"threads", threads},
               {"faster", faster}, {"signals", signals}};
  for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
    const int before = failures;
    cases[c].run();
    fprintf(stderr, "farm_library: %s %s\n", cases[c].name, failures == before ? "passed" : "FAILED");
  }
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
