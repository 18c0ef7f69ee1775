// The C and Fortran interfaces between real tasks. A worker written against the Fortran
// module (fortran_peer, spawned) plays one scenario per test and reports what it saw;
// this test reads its messages raw, item by item, and builds the messages it receives
// with PVM's own calls, so that neither side of a check goes through the module.
// Programs that must be refused (fortran_refusals, c_refusals) are started directly,
// so that their exit status can be seen.
#include <gtest/gtest.h>
#include <pvm3.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int task_list_tag = 1;
constexpr int work_tag = 2;
constexpr int exit_notice_tag = 99;  // PVM's notice that a spawned peer ended
constexpr int refusal_tag = 20;

std::string log_dir() {
  const char* dir = std::getenv("FARM_LOGDIR");
  return dir == nullptr ? std::string() : std::string(dir);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// The text's last line, without its newline.
std::string last_line(std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();
  const std::size_t newline = text.rfind('\n');
  return newline == std::string::npos ? text : text.substr(newline + 1);
}

std::string padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Items of the active receive buffer, read with PVM's raw calls.
struct raw {
  static int i() {
    int value = 0;
    pvm_upkint(&value, 1, 1);
    return value;
  }
  static double r() {
    double value = 0;
    pvm_upkdouble(&value, 1, 1);
    return value;
  }
  static std::string bytes(int n) {
    std::string text(static_cast<std::size_t>(n), '\0');
    pvm_upkbyte(text.data(), n, 1);
    return text;
  }
  // A counted text field: the count, then that many bytes.
  static std::string counted_bytes() { return bytes(i()); }
  static bool at_end() {
    int extra = 0;
    return pvm_upkint(&extra, 1, 1) == PvmNoData;
  }
};

void send_ints(int tid, int tag, std::vector<int> values) {
  pvm_initsend(PvmDataDefault);
  pvm_pkint(values.data(), static_cast<int>(values.size()), 1);
  pvm_send(tid, tag);
}

// ---- a spawned Fortran worker ---------------------------------------------------------

class FortranPeer : public ::testing::Test {
 protected:
  int peer = 0;
  bool ended = false;

  void TearDown() override {
    if (peer > 0 && !ended) pvm_kill(peer);
  }

  // Spawns the peer in `scenario` and sends it the task list [this task, the peer], so
  // that the peer's index is 1.
  void start(const char* scenario) {
    std::array<char*, 2> argv{const_cast<char*>(scenario), nullptr};
    const int started = pvm_spawn(const_cast<char*>("fortran_peer"), argv.data(), PvmTaskDefault,
                                  const_cast<char*>(""), 1, &peer);
    ASSERT_EQ(started, 1) << "fortran_peer did not start: " << peer;
    pvm_notify(PvmTaskExit, exit_notice_tag, 1, &peer);
    send_ints(peer, task_list_tag, {2, pvm_mytid(), peer});
  }

  // Makes the peer's next message, which must come on `tag`, the active receive buffer.
  // Exit notices of earlier tests' peers are passed over.
  void next_message(int tag) {
    for (;;) {
      const int bufid = pvm_recv(-1, -1);
      int bytes = 0, got_tag = 0, source = 0;
      pvm_bufinfo(bufid, &bytes, &got_tag, &source);
      if (got_tag == exit_notice_tag) {
        if (raw::i() != peer) continue;
        ended = true;
        // On a direct link the peer's last message may come in after the daemon's report
        // of its end; what it sent before it ended is still taken.
        if (pvm_nrecv(peer, tag) > 0) return;
        FAIL() << "the peer ended before its message on tag " << tag;
      }
      ASSERT_EQ(source, peer);
      ASSERT_EQ(got_tag, tag);
      return;
    }
  }

  // Waits for the peer's end and returns its log, complete by then.
  std::string log_after_end() {
    while (!ended) {
      pvm_recv(-1, exit_notice_tag);
      ended = raw::i() == peer;
    }
    return read_file(log_dir() + "/fortran_peer_std" + std::to_string(peer));
  }
};

TEST_F(FortranPeer, AccessorsSeeTheTaskListAndNamesWithOrWithoutBlanks) {
  start("accessors");
  ASSERT_NO_FATAL_FAILURE(next_message(10));
  EXPECT_EQ(raw::i(), 1) << "me: the peer's position in the task list";
  EXPECT_EQ(raw::i(), peer) << "mytid";
  EXPECT_EQ(raw::i(), 10);
  EXPECT_EQ(raw::bytes(10), padded(std::to_string(peer), 10)) << "cmytid";
  EXPECT_EQ(raw::i(), 2) << "nproc of the pool, asked for by the trimmed name";
  EXPECT_EQ(raw::i(), 1) << "nproc of the parent, registered by myinit";
  EXPECT_EQ(raw::counted_bytes(), padded("/tmp/logs/vx_std42", 100)) << "dir";
  EXPECT_TRUE(raw::at_end());
  EXPECT_EQ(last_line(log_after_end()), " peer done");
}

TEST_F(FortranPeer, PackersPutTheirItemsOnTheWireAndSectionsInArrayOrder) {
  start("packers");
  ASSERT_NO_FATAL_FAILURE(next_message(11));
  EXPECT_EQ(raw::i(), 7);
  EXPECT_EQ(raw::r(), 2.5);
  EXPECT_EQ(raw::bytes(1), "x") << "pk_c1 packs the first character only";
  EXPECT_EQ(raw::i(), 3) << "pk_in(a, 3, 2)";
  EXPECT_EQ(raw::i(), 1);
  EXPECT_EQ(raw::i(), 3);
  EXPECT_EQ(raw::i(), 5);
  EXPECT_EQ(raw::i(), 3) << "pk_in(a(2:10:2), 3)";
  EXPECT_EQ(raw::i(), 2);
  EXPECT_EQ(raw::i(), 4);
  EXPECT_EQ(raw::i(), 6);
  EXPECT_EQ(raw::i(), 2) << "pk_rn(r, 2)";
  EXPECT_EQ(raw::r(), 0.25);
  EXPECT_EQ(raw::r(), -1.5);
  EXPECT_EQ(raw::i(), 2) << "pk_rn(r(2:1:-1), 2)";
  EXPECT_EQ(raw::r(), -1.5);
  EXPECT_EQ(raw::r(), 0.25);
  EXPECT_EQ(raw::counted_bytes(), "ace") << "pk_cn('abcdef', 3, 2)";
  EXPECT_TRUE(raw::at_end());
  EXPECT_EQ(last_line(log_after_end()), " peer done");
}

TEST_F(FortranPeer, UnpackersFillSectionsAndSubstringsAndLeaveTheRestAlone) {
  start("unpackers");
  pvm_initsend(PvmDataDefault);
  std::array<int, 4> ints{3, 10, 20, 30};
  pvm_pkint(ints.data(), 4, 1);
  int two = 2;
  std::array<double, 2> reals{0.5, 0.75};
  pvm_pkint(&two, 1, 1);
  pvm_pkdouble(reals.data(), 2, 1);
  pvm_pkint(&two, 1, 1);
  pvm_pkbyte(const_cast<char*>("QZ"), 2, 1);
  pvm_pkbyte(const_cast<char*>("W"), 1, 1);
  int k = 99;
  double x = 6.25;
  pvm_pkint(&k, 1, 1);
  pvm_pkdouble(&x, 1, 1);
  pvm_send(peer, 12);

  ASSERT_NO_FATAL_FAILURE(next_message(13));
  EXPECT_EQ(raw::i(), 9);
  const std::vector<int> b{10, -1, -1, -1, 20, -1, -1, -1, 30};
  for (std::size_t j = 0; j < b.size(); ++j) EXPECT_EQ(raw::i(), b[j]) << "b(" << j + 1 << ")";
  EXPECT_EQ(raw::i(), 3) << "n of upk_in(b(1:9:4), n)";
  EXPECT_EQ(raw::i(), 4);
  const std::vector<double> s{-1.0, -1.0, 0.75, 0.5};  // filled backwards through s(4:1:-1)
  for (std::size_t j = 0; j < s.size(); ++j) EXPECT_EQ(raw::r(), s[j]) << "s(" << j + 1 << ")";
  EXPECT_EQ(raw::i(), 2) << "n of upk_rn";
  EXPECT_EQ(raw::counted_bytes(), "QZcdef");
  EXPECT_EQ(raw::i(), 2) << "n of upk_cn";
  EXPECT_EQ(raw::counted_bytes(), "Wyz") << "upk_c1 replaces the first character only";
  EXPECT_EQ(raw::i(), 99);
  EXPECT_EQ(raw::r(), 6.25);
  EXPECT_TRUE(raw::at_end());
  EXPECT_EQ(last_line(log_after_end()), " peer done");
}

TEST_F(FortranPeer, RecvWithATaskIndexButNoProgramIsRefusedAndTakesNoMessage) {
  start("receives");
  send_ints(peer, 14, {141});
  send_ints(peer, 14, {142});
  ASSERT_NO_FATAL_FAILURE(next_message(15));
  EXPECT_EQ(raw::i(), 141) << "recv(14, parent, 0) must get the first message";
  EXPECT_EQ(raw::i(), 142);
  const std::string log = log_after_end();
  EXPECT_NE(log.find("\n ERROR recv: task index given without program name, ip=           0\n"),
            std::string::npos)
      << log;
}

TEST_F(FortranPeer, FlagsIdentityAndOneJobThenTheStopNotice) {
  start("conversation");
  send_ints(peer, 16, {5});
  send_ints(peer, 17, {1});  // the go signal
  ASSERT_NO_FATAL_FAILURE(next_message(17));
  EXPECT_EQ(raw::i(), 1) << "the identity message carries me";
  EXPECT_TRUE(raw::at_end());
  ASSERT_NO_FATAL_FAILURE(next_message(18));
  EXPECT_EQ(raw::i(), 5) << "x_rflg_p's flag";

  pvm_initsend(PvmDataDefault);
  std::array<int, 2> head{3, 4};  // flag 3 is a job like flag 1
  std::array<double, 4> vector{1.0, 2.0, 3.0, 4.0};
  pvm_pkint(head.data(), 2, 1);
  pvm_pkdouble(vector.data(), 4, 1);
  pvm_send(peer, work_tag);
  ASSERT_NO_FATAL_FAILURE(next_message(work_tag));
  EXPECT_EQ(raw::i(), 1) << "me";
  EXPECT_EQ(raw::i(), 5) << "snd_p";
  for (double expected : {2.0, 4.0, 6.0, 8.0, 3.0}) EXPECT_EQ(raw::r(), expected);
  EXPECT_TRUE(raw::at_end());

  send_ints(peer, work_tag, {0});
  ASSERT_NO_FATAL_FAILURE(next_message(19));
  EXPECT_EQ(raw::i(), 0) << "istat of the stop notice";
  EXPECT_EQ(raw::i(), 4) << "rcv_p stays as the last job left it";

  // The log's first line: the text and the path of 100 characters, wrapped at 80.
  const std::string opened = " FILE OPENED:" + padded(log_dir() + "/fortran_peer_std" + std::to_string(peer), 100);
  const std::string log = log_after_end();
  EXPECT_EQ(log.rfind(opened.substr(0, 80) + "\n " + opened.substr(80) + "\n hey\n", 0), 0u) << log;
  EXPECT_EQ(last_line(log), " peer done");
}

// ---- refusals, seen from outside the refused process ------------------------------------

struct child_end {
  int tid = 0;
  std::string out;  // standard output after the task identifier
  int status = -1;
};

// Starts `program refusal`, reads its task identifier, hands it `message` (when there is
// one), and waits for its end.
child_end run_refused(const std::string& program, const std::string& refusal,
                      const std::function<void()>& message) {
  child_end end;
  int out[2];
  if (::pipe(out) != 0) return end;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::array<char*, 3> argv{const_cast<char*>(program.c_str()), const_cast<char*>(refusal.c_str()), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return end;
  }
  std::string text;
  std::array<char, 256> chunk{};
  bool sent = false;
  for (ssize_t got = 0; (got = ::read(out[0], chunk.data(), chunk.size())) > 0;) {
    text.append(chunk.data(), static_cast<std::size_t>(got));
    const std::size_t newline = text.find('\n');
    if (!sent && newline != std::string::npos) {
      end.tid = std::atoi(text.substr(0, newline).c_str());
      text.erase(0, newline + 1);
      if (message) {
        message();
        pvm_send(end.tid, refusal_tag);
      }
      sent = true;
    }
  }
  ::close(out[0]);
  ::waitpid(pid, &end.status, 0);
  end.out = text;
  return end;
}

void pack_ints(int count) {
  pvm_initsend(PvmDataDefault);
  pvm_pkint(&count, 1, 1);
  std::vector<int> values(static_cast<std::size_t>(count), 8);
  pvm_pkint(values.data(), count, 1);
}

void pack_reals(int count) {
  pvm_initsend(PvmDataDefault);
  pvm_pkint(&count, 1, 1);
  std::vector<double> values(static_cast<std::size_t>(count), 8.5);
  pvm_pkdouble(values.data(), count, 1);
}

void pack_bytes(int count) {
  pvm_initsend(PvmDataDefault);
  pvm_pkint(&count, 1, 1);
  std::string values(static_cast<std::size_t>(count), 'X');
  pvm_pkbyte(values.data(), count, 1);
}

struct refusal_case {
  const char* program;  // fortran_refusals or c_refusals
  const char* refusal;
  std::function<void()> message;  // what the program receives, if anything
  const char* line;                // the last line of its log
};

void PrintTo(const refusal_case& c, std::ostream* out) { *out << c.program << " " << c.refusal; }

class Refusal : public ::testing::TestWithParam<refusal_case> {};

TEST_P(Refusal, OneLineNamingTheOperationAndTheValueThenStatusOne) {
  const refusal_case& c = GetParam();
  const std::string program = std::string(c.program) == "fortran_refusals" ? FORTRAN_REFUSALS : C_REFUSALS;
  const child_end end = run_refused(program, c.refusal, c.message);
  ASSERT_GT(end.tid, 0) << "no task identifier from " << c.program << ": " << end.out;
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == 1) << "status " << end.status << "\n" << end.out;
  EXPECT_EQ(end.out, "");
  const std::string log = read_file(log_dir() + "/" + c.program + "_std" + std::to_string(end.tid));
  EXPECT_EQ(last_line(log), c.line) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Bindings, Refusal,
    ::testing::Values(
        refusal_case{"fortran_refusals", "upk_in", [] { pack_ints(4); },
                     " ERROR upk_in: received count beyond the argument, n=           4"},
        refusal_case{"fortran_refusals", "upk_in_section", [] { pack_ints(4); },
                     " ERROR upk_in: received count beyond the argument, n=           4"},
        refusal_case{"fortran_refusals", "upk_rn", [] { pack_reals(3); },
                     " ERROR upk_rn: received count beyond the argument, n=           3"},
        refusal_case{"fortran_refusals", "upk_cn", [] { pack_bytes(3); },
                     " ERROR upk_cn: received count beyond the argument, n=           3"},
        refusal_case{"fortran_refusals", "pk_in", nullptr, " ERROR pk_in: count beyond the argument, n=           4"},
        refusal_case{"fortran_refusals", "pk_in_stride", nullptr,
                     " ERROR pk_in: count beyond the argument, n=           3"},
        refusal_case{"fortran_refusals", "pk_cn", nullptr, " ERROR pk_cn: count beyond the argument, n=           2"},
        refusal_case{"c_refusals", "upk_in", [] { pack_ints(4); },
                     " ERROR upk_in: received count beyond the argument, n=           4"},
        refusal_case{"c_refusals", "negative_length", nullptr, " ERROR pk_c1: negative length, len=          -1"},
        refusal_case{"c_refusals", "null_text", nullptr,
                     " ERROR get_nproc: null pointer with a length of           5"},
        refusal_case{"c_refusals", "null_result", nullptr, " ERROR upk_i1: null pointer for the result"}),
    [](const ::testing::TestParamInfo<refusal_case>& info) {
      return std::string(info.param.program).substr(0, 1) + "_" + info.param.refusal;
    });

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (pvm_mytid() < 0) {
    std::fprintf(stderr, "no virtual machine to join\n");
    return 2;
  }
  pvm_setopt(PvmAutoErr, 0);  // an unpack past a message's end is how at_end() looks
  const int status = RUN_ALL_TESTS();
  pvm_exit();
  return status;
}
