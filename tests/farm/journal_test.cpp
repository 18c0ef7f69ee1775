// The journal's bytes and what reading them back gives, and the plan of a generation
// that part of whose results the journal holds; no virtual machine.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "farm/generation_plan.hpp"
#include "farm/journal_format.hpp"
#include "farm/journal_replay.hpp"
#include "farm/journal_source.hpp"
#include "support/scratch_dir.hpp"

namespace {

using namespace farm;
using namespace farm::journal;

void append(std::vector<std::byte>& to, const std::vector<std::byte>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

header run_header() {
  header h{3, 4, "vx", {}, {}};
  h.density[0] = 0xd1;
  h.temperature[31] = 0x7e;
  return h;
}

struct built_journal {
  std::vector<std::byte> bytes;
  std::vector<std::size_t> record_ends;  // after the mark and after each record
};

// New journals are of the second layout; those of the first are still read.
constexpr layout both_layouts[] = {layout::xxh3, layout::sha256_crc32};

// Generation 1 complete (4 results), then two results of generation 2.
built_journal sample_journal(layout l = new_journal_layout, const header& run = run_header()) {
  built_journal j;
  for (char c : file_mark(l)) j.bytes.push_back(static_cast<std::byte>(c));
  j.record_ends.push_back(j.bytes.size());
  append(j.bytes, encode(l, run));
  j.record_ends.push_back(j.bytes.size());
  for (int k = 1; k <= 4; ++k) {
    append(j.bytes, encode(l, result_record{1, k, std::uint64_t(100 + k), {10.0 * k, 0.5 * k}}));
    j.record_ends.push_back(j.bytes.size());
  }
  append(j.bytes, encode(l, generation_record{1, 4}));
  j.record_ends.push_back(j.bytes.size());
  for (int k : {3, 1}) {
    append(j.bytes, encode(l, result_record{2, k, std::uint64_t(200 + k), {20.0 * k, 1.5}}));
    j.record_ends.push_back(j.bytes.size());
  }
  return j;
}

std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

TEST(JournalRecords, EveryRealComesBackBitForBit) {
  const double quiet_nan_with_payload = std::bit_cast<double>(std::uint64_t{0x7ff8000000012345});
  const std::vector<double> values{quiet_nan_with_payload, std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), -0.0, 5e-324, 0.1};
  const std::vector<std::byte> frame = encode(new_journal_layout, result_record{7, 12, 0xfeedface12345678, values});
  const auto read = read_frame(new_journal_layout, frame);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->length, frame.size());
  const auto r = decode_result(read->payload);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->generation, 7);
  EXPECT_EQ(r->candidate, 12);
  EXPECT_EQ(r->input_digest, 0xfeedface12345678u);
  ASSERT_EQ(r->values.size(), values.size());
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(bits(r->values[i]), bits(values[i])) << i;
}

TEST(JournalRecords, AnyChangedByteFailsTheCheck) {
  for (const layout l : both_layouts) {
    const std::vector<std::byte> frame = encode(l, result_record{1, 2, 3, {4.0, 5.0}});
    ASSERT_TRUE(read_frame(l, frame));
    for (std::size_t at = 0; at < frame.size(); ++at) {
      std::vector<std::byte> changed = frame;
      changed[at] ^= std::byte{0x10};
      EXPECT_FALSE(read_frame(l, changed)) << "layout " << static_cast<int>(l) << ", byte " << at;
    }
  }
}

// Expected digests from other tools: python3's hashlib.sha256 (its first 8 bytes, read
// little-endian) and `xxhsum -H3`, over the 160 bytes of the reals 1.5 i, i = 0 to 19.
TEST(JournalRecords, InputDigestsAreThoseOfTheirAlgorithms) {
  std::vector<double> inputs;
  for (int i = 0; i < 20; ++i) inputs.push_back(1.5 * i);
  EXPECT_EQ(input_digest(layout::sha256_crc32, inputs), 0xeb815f6560a350b6u);
  EXPECT_EQ(input_digest(layout::xxh3, inputs), 0xfdb38d49e49486e2u);
}

TEST(JournalReplay, AWholeJournalGivesEveryResultAndTheCompleteGeneration) {
  for (const layout l : both_layouts) {
    SCOPED_TRACE("layout " + std::to_string(static_cast<int>(l)));
    const built_journal j = sample_journal(l);
    const replay_outcome out = read_journal(j.bytes);
    ASSERT_TRUE(out.taken) << out.refusal;
    const contents& c = *out.taken;
    EXPECT_EQ(c.layout, l);
    EXPECT_EQ(header_difference(c.run, run_header()), "");
    EXPECT_EQ(c.results, 6);
    EXPECT_EQ(c.whole_bytes, j.bytes.size());
    EXPECT_EQ(c.dropped_bytes, 0u);
    ASSERT_EQ(c.generations.size(), 2u);
    EXPECT_TRUE(c.generations[0].complete);
    EXPECT_FALSE(c.generations[1].complete);
    ASSERT_TRUE(c.generations[1].results[2]);
    EXPECT_EQ(c.generations[1].results[2]->values, (std::vector<double>{60.0, 1.5}));
    EXPECT_EQ(c.generations[1].results[2]->input_digest, 203u);
    EXPECT_FALSE(c.generations[1].results[1]);
  }
}

// A crash may cut the file anywhere: what is read is exactly the records before the cut.
// A master that dies also leaves the zeros of its reserve after the cut; they are dropped
// with the cut record, and alone they are no torn record.
TEST(JournalReplay, CutAtEveryByteKeepsTheWholeRecordsBeforeTheCut) {
  const built_journal j = sample_journal();
  for (const std::size_t zeros : {std::size_t{0}, std::size_t{1}, std::size_t{4096}}) {
    for (std::size_t cut = 0; cut <= j.bytes.size(); ++cut) {
      SCOPED_TRACE("cut at " + std::to_string(cut) + ", then " + std::to_string(zeros) + " zero bytes");
      std::vector<std::byte> left(j.bytes.begin(), j.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
      left.resize(cut + zeros, std::byte{0});
      const replay_outcome out = read_journal(left);
      EXPECT_EQ(out.refusal, "");
      std::size_t whole = 0, records = 0;
      for (std::size_t end : j.record_ends) {
        if (end <= cut) whole = end, ++records;
      }
      if (records < 2) {  // the mark or the header cut: nothing was evaluated yet
        EXPECT_FALSE(out.taken);
        continue;
      }
      ASSERT_TRUE(out.taken);
      EXPECT_EQ(out.taken->whole_bytes, whole);
      EXPECT_EQ(out.taken->dropped_bytes, cut == whole ? 0 : cut - whole + zeros);
      const std::size_t results_before = records - 2 - (records >= 7 ? 1 : 0);
      EXPECT_EQ(out.taken->results, static_cast<std::int64_t>(results_before));
    }
  }
}

// A machine that loses power may leave a later page of the file written and an earlier
// one not: zeros, then bytes. That is damage, not a reserve, and is reported as torn.
TEST(JournalReplay, ZerosFollowedByBytesAreATornTail) {
  built_journal j = sample_journal();
  const std::size_t whole = j.bytes.size();
  j.bytes.resize(whole + 64, std::byte{0});
  j.bytes.push_back(std::byte{0x2d});
  const replay_outcome out = read_journal(j.bytes);
  ASSERT_TRUE(out.taken);
  EXPECT_EQ(out.taken->whole_bytes, whole);
  EXPECT_EQ(out.taken->dropped_bytes, 65u);
}

// A crash tears only the last record: a record that fails with any whole record after it
// is damage. Reading stops there and keeps what comes before, and tells where the damage
// is and how many valid records follow, so that nothing after it is cut away unasked.
TEST(JournalReplay, DamageBeforeTheEndIsNotATornTail) {
  struct damage_case {
    const char* what;
    std::size_t record;  // the record damaged, by its index in record_ends (1: the first result)
    void (*damage)(std::vector<std::byte>& bytes, std::size_t at);
    std::int64_t valid_after;
  };
  const std::vector<damage_case> cases = {
      {"a byte flipped in the third result", 3, [](auto& b, std::size_t at) { b[at + 12] ^= std::byte{0x01}; }, 4},
      {"its size field made huge", 3, [](auto& b, std::size_t at) { b[at + 3] = std::byte{0x7f}; }, 4},
      {"zeros over the generation's record", 5,
       [](auto& b, std::size_t at) { std::fill_n(b.begin() + static_cast<std::ptrdiff_t>(at), 17, std::byte{0}); }, 2},
      {"a byte flipped in the second to last record", 6, [](auto& b, std::size_t at) { b[at + 30] ^= std::byte{0x80}; }, 1},
  };
  for (const layout l : both_layouts) {
    for (const damage_case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", layout " + std::to_string(static_cast<int>(l)));
      built_journal j = sample_journal(l);
      const std::size_t at = j.record_ends[c.record];
      c.damage(j.bytes, at);
      const replay_outcome out = read_journal(j.bytes);
      ASSERT_TRUE(out.damaged);
      EXPECT_EQ(out.damaged->at, at);
      EXPECT_EQ(out.damaged->valid_after, c.valid_after);
      EXPECT_FALSE(out.damaged->in_header);
      ASSERT_TRUE(out.taken);
      EXPECT_EQ(out.taken->whole_bytes, at);
      EXPECT_EQ(out.taken->dropped_bytes, 0u);
    }
  }
}

// Bytes inserted between records leave every record whole: the reader finds them all.
TEST(JournalReplay, BytesInsertedBetweenRecordsAreDamageWithEveryRecordAfterThem) {
  built_journal j = sample_journal();
  const auto at = static_cast<std::ptrdiff_t>(j.record_ends[2]);
  const std::vector<std::byte> garbage{std::byte{0x52}, std::byte{0x24}, std::byte{0}, std::byte{0}, std::byte{0x52}};
  j.bytes.insert(j.bytes.begin() + at, garbage.begin(), garbage.end());
  const replay_outcome out = read_journal(j.bytes);
  ASSERT_TRUE(out.damaged);
  EXPECT_EQ(out.damaged->at, j.record_ends[2]);
  EXPECT_EQ(out.damaged->valid_after, 6);
  EXPECT_EQ(out.taken->results, 1);
}

// A record whose checksum holds but which no master writes there is no torn write either.
TEST(JournalReplay, AWholeRecordThatDoesNotBelongIsDamage) {
  struct foreign_case {
    const char* what;
    std::vector<std::byte> record;
  };
  const layout l = new_journal_layout;
  const std::vector<foreign_case> cases = {
      {"a result of a generation past the run's", encode(l, result_record{4, 1, 7, {1.0, 2.0}})},
      {"a result two generations ahead of the journal", encode(l, result_record{4, 1, 7, {1.0, 2.0}})},
      {"a generation complete without its results", encode(l, generation_record{2, 4})},
      {"a generation record of more candidates than a generation holds", encode(l, generation_record{1, 201})},
      {"a generation record of fewer than no candidates", encode(l, generation_record{1, -1})},
      {"a result beyond the candidates a generation holds", encode(l, result_record{2, 201, 7, {1.0, 2.0}})},
      {"a result too long for the report's stores", encode(l, result_record{2, 4, 7, std::vector<double>(2501, 1.0)})},
      {"a result too long for its candidate's place", encode(l, result_record{2, 6, 7, std::vector<double>(1667, 1.0)})},
      {"a second header", encode(l, run_header())},
  };
  for (const foreign_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A run of many generations for the second case, so that only the order refuses it.
    header run = run_header();
    if (std::string(c.what).ends_with("of the journal")) run.generations = 1000;
    built_journal j = sample_journal(l, run);
    const std::size_t at = j.bytes.size();
    append(j.bytes, c.record);
    append(j.bytes, encode(l, result_record{2, 4, 204, {80.0, 1.5}}));
    const replay_outcome out = read_journal(j.bytes);
    ASSERT_TRUE(out.damaged);
    EXPECT_EQ(out.damaged->at, at);
    EXPECT_EQ(out.damaged->valid_after, 1);
    EXPECT_EQ(out.taken->results, 6);
  }
}

// An optimiser calling the library asks for as many candidates as it has new ones: a
// generation of fewer, or more, than the run's population (its first generation's count)
// is whole once its own are in, and so is a generation of none.
TEST(JournalReplay, AGenerationOfAnyCountOfCandidatesIsWhole) {
  struct count_case {
    const char* what;
    std::vector<std::vector<std::byte>> records;  // after the sample's records
    std::size_t generations;
    std::size_t candidate_held;  // a result at this place (1-based) of the last generation
  };
  const layout l = new_journal_layout;
  const std::vector<count_case> cases = {
      {"fewer", {encode(l, generation_record{2, 1})}, 2, 1},
      {"more",
       {encode(l, result_record{2, 2, 202, {1.0, 2.0}}), encode(l, result_record{2, 4, 204, {1.0, 2.0}}),
        encode(l, result_record{2, 6, 206, {1.0, 2.0}}), encode(l, result_record{2, 5, 205, {1.0, 2.0}}),
        encode(l, generation_record{2, 6})},
       2, 6},
      {"as many as a generation holds",
       {encode(l, generation_record{2, 1}), encode(l, result_record{3, 200, 9, std::vector<double>(50, 1.0)})}, 3, 200},
      {"none", {encode(l, generation_record{2, 1}), encode(l, generation_record{3, 0})}, 3, 0},
  };
  for (const count_case& c : cases) {
    SCOPED_TRACE(c.what);
    built_journal j = sample_journal();  // generation 2 holds candidates 3 and 1
    for (const auto& record : c.records) append(j.bytes, record);
    const replay_outcome out = read_journal(j.bytes);
    if (out.damaged) {
      ADD_FAILURE() << "taken for damage at byte " << out.damaged->at;
      continue;
    }
    ASSERT_TRUE(out.taken);
    EXPECT_EQ(out.taken->whole_bytes, j.bytes.size());
    ASSERT_EQ(out.taken->generations.size(), c.generations);
    const journaled_generation& last = out.taken->generations.back();
    EXPECT_EQ(last.complete, std::string(c.what) != "as many as a generation holds");
    EXPECT_TRUE(out.taken->generations[1].complete);
    if (c.candidate_held == 0) continue;
    ASSERT_GE(last.results.size(), c.candidate_held);
    EXPECT_TRUE(last.results[c.candidate_held - 1]);
  }
}

TEST(JournalReplay, ADamagedHeaderIsToldAndKeepsNothing) {
  built_journal j = sample_journal();
  j.bytes[j.record_ends[0] + 20] ^= std::byte{0x04};
  const replay_outcome out = read_journal(j.bytes);
  EXPECT_FALSE(out.taken);
  EXPECT_EQ(out.refusal, "");
  ASSERT_TRUE(out.damaged);
  EXPECT_TRUE(out.damaged->in_header);
  EXPECT_EQ(out.damaged->at, file_mark_size);
  EXPECT_EQ(out.damaged->valid_after, 7);
}

TEST(JournalReplay, AHeaderOfARunNoMasterMakesIsRefused) {
  for (const std::int32_t population : {201, -1}) {
    std::vector<std::byte> bytes;
    for (char c : file_mark(new_journal_layout)) bytes.push_back(static_cast<std::byte>(c));
    header h = run_header();
    h.population = population;
    append(bytes, encode(new_journal_layout, h));
    const replay_outcome out = read_journal(bytes);
    EXPECT_FALSE(out.taken);
    EXPECT_NE(out.refusal.find("population " + std::to_string(population)), std::string::npos) << out.refusal;
  }
}

TEST(JournalReplay, BytesOfAnotherKindAreRefused) {
  const std::string text = "densarray= 1.0 2.0\n";
  const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
  const replay_outcome out = read_journal(bytes);
  EXPECT_FALSE(out.taken);
  EXPECT_NE(out.refusal, "");
}

// ---- the journal read from its file ---------------------------------------------------

// 300 generations of 100 results: 1.35 MB, more than one window of the file reader, so
// that records and the damage cross from one window into the next.
std::vector<std::byte> long_journal() {
  std::vector<std::byte> bytes;
  for (char c : file_mark(new_journal_layout)) bytes.push_back(static_cast<std::byte>(c));
  header run = run_header();
  run.generations = 300;
  run.population = 100;
  append(bytes, encode(new_journal_layout, run));
  for (int g = 1; g <= run.generations; ++g) {
    for (int k = 1; k <= run.population; ++k) {
      append(bytes, encode(new_journal_layout, result_record{g, k, std::uint64_t(g * 1000 + k), {1.0 * g, 1.0 * k}}));
    }
    append(bytes, encode(new_journal_layout, generation_record{g, run.population}));
  }
  return bytes;
}

// What reading a journal from its file gives, and what it cost.
struct file_reading {
  replay_outcome outcome;
  std::size_t bytes_read = 0;
};

file_reading read_from_file(const farm_test::scratch_dir& dir, const std::vector<std::byte>& bytes,
                            std::size_t sparse_tail) {
  const std::string path = dir.file("run.journal");
  dir.write("run.journal", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (sparse_tail > 0) std::filesystem::resize_file(path, bytes.size() + sparse_tail);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  file_source source(fd, static_cast<std::size_t>(std::filesystem::file_size(path)));
  file_reading reading{read_journal(source), 0};
  reading.bytes_read = source.bytes_read();
  EXPECT_EQ(source.read_error(), 0);
  ::close(fd);
  return reading;
}

// The file reader reads windows of about a mebibyte, skips holes and must give what the
// whole bytes give, wherever the damage or the tear lies.
TEST(JournalFileReading, GivesWhatTheBytesGiveAcrossItsWindowsAndSkipsASparseTail) {
  const std::vector<std::byte> whole = long_journal();
  struct file_case {
    const char* what;
    std::size_t flipped;  // 0: none
    std::size_t cut;      // the bytes kept, before any sparse tail
    std::size_t sparse_tail;
  };
  const std::size_t window = std::size_t{1} << 20;
  const std::vector<file_case> cases = {
      {"whole", 0, whole.size(), 0},
      {"a byte flipped past the first window", window + 1000, whole.size(), 0},
      {"a byte flipped just before the first window ends", window - 3, whole.size(), 0},
      {"torn at the end", 0, whole.size() - 20, 0},
      {"a sparse tail of 3 GiB", 0, whole.size(), std::size_t{3} << 30},
      {"torn, then a sparse tail", 0, whole.size() - 20, std::size_t{1} << 30},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.what);
    farm_test::scratch_dir dir;
    std::vector<std::byte> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.cut));
    if (c.flipped != 0) bytes[c.flipped] ^= std::byte{0x01};
    const file_reading reading = read_from_file(dir, bytes, c.sparse_tail);
    const replay_outcome& from_file = reading.outcome;
    // The records are read about once, in windows of a mebibyte; the hole not at all.
    EXPECT_LT(reading.bytes_read, 2 * bytes.size() + (std::size_t{2} << 20));
    const replay_outcome in_memory = read_journal(bytes);
    ASSERT_TRUE(from_file.taken);
    ASSERT_TRUE(in_memory.taken);
    EXPECT_EQ(from_file.taken->whole_bytes, in_memory.taken->whole_bytes);
    EXPECT_EQ(from_file.taken->results, in_memory.taken->results);
    EXPECT_EQ(from_file.damaged.has_value(), c.flipped != 0);
    EXPECT_EQ(from_file.damaged.has_value(), in_memory.damaged.has_value());
    if (from_file.damaged) {
      EXPECT_EQ(from_file.damaged->valid_after, in_memory.damaged->valid_after);
    }
    // A tear is the tail's bytes, whatever zeros follow them; zeros alone are none.
    const bool torn = c.cut < whole.size();
    EXPECT_EQ(from_file.taken->dropped_bytes, torn ? bytes.size() + c.sparse_tail - from_file.taken->whole_bytes : 0);
  }
}

// Space reserved and never written (what `fallocate` leaves, and what a dying master's
// reserve is) reads as zeros, and the file system reports it as a hole until a read brings
// its pages into the cache: the reader must find it so before it reads there.
TEST(JournalFileReading, SpaceReservedAndNeverWrittenIsSkipped) {
  const std::vector<std::byte> whole = long_journal();
  farm_test::scratch_dir dir;
  const std::string path = dir.file("run.journal");
  dir.write("run.journal", std::string_view(reinterpret_cast<const char*>(whole.data()), whole.size()));
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  if (::fallocate(fd, 0, static_cast<off_t>(whole.size()), off_t{1} << 30) != 0) {
    ::close(fd);
    GTEST_SKIP() << "no fallocate on this file system: " << std::strerror(errno);
  }
  file_source source(fd, static_cast<std::size_t>(std::filesystem::file_size(path)));
  const replay_outcome out = read_journal(source);
  ::close(fd);
  ASSERT_TRUE(out.taken);
  EXPECT_FALSE(out.damaged);
  EXPECT_EQ(out.taken->whole_bytes, whole.size());
  EXPECT_EQ(out.taken->dropped_bytes, 0u);
  EXPECT_LT(source.bytes_read(), 2 * whole.size() + (std::size_t{2} << 20));
}

TEST(JournalHeader, TheDifferenceNamesWhatDiffers) {
  struct change_case {
    void (*change)(header&);
    const char* names;
  };
  const change_case cases[] = {
      {[](header& h) { h.generations = 5; }, "generations 3, this run 5"},
      {[](header& h) { h.population = 12; }, "population 4, this run 12"},
      {[](header& h) { h.program = "evalworker"; }, "program vx, this run evalworker"},
      {[](header& h) { h.density[5] ^= 1; }, "density table digest"},
      {[](header& h) { h.temperature[0] ^= 1; }, "temperature table digest"},
  };
  for (const change_case& c : cases) {
    header run = run_header();
    c.change(run);
    EXPECT_NE(header_difference(run_header(), run).find(c.names), std::string::npos)
        << header_difference(run_header(), run);
  }
}

// ---- the plan of a generation --------------------------------------------------------

constexpr std::int32_t nin = 3;

communicate::real_buffer vectors_of(std::int32_t candidates) {
  communicate::real_buffer b{};
  for (std::int32_t k = 1; k <= candidates; ++k) {
    for (std::int32_t i = 0; i < nin; ++i) b[static_cast<std::size_t>((k - 1) * nin + i)] = 100.0 * k + i;
  }
  return b;
}

std::uint64_t digest_of(const communicate::real_buffer& b, std::int32_t k) {
  return input_digest(new_journal_layout, std::span<const double>(b).subspan(static_cast<std::size_t>((k - 1) * nin), nin));
}

TEST(GenerationPlan, OnlyTheMissingCandidatesGoOutAndTheirResultsComeBackInPlace) {
  const communicate::real_buffer plistin = vectors_of(6);
  journaled_generation g;
  g.results.resize(6);
  g.results[1] = filed_result{digest_of(plistin, 2), {-2.0, -20.0}};
  g.results[4] = filed_result{digest_of(plistin, 5), {-5.0, -50.0}};
  const generation_plan plan = evaluate_missing(2, 6, nin, plistin, &g, new_journal_layout);
  EXPECT_EQ(plan.to_evaluate, (std::vector<std::int32_t>{1, 3, 4, 6}));
  EXPECT_FALSE(plan.from_journal());
  EXPECT_EQ(first_other_input(plan, nin, plistin), 0);

  communicate::real_buffer jobs_in{};
  pack_jobs(plan, nin, plistin, jobs_in);
  EXPECT_EQ(jobs_in[0], 100.0);  // job 1: candidate 1
  EXPECT_EQ(jobs_in[3], 300.0);  // job 2: candidate 3
  EXPECT_EQ(jobs_in[6], 400.0);
  EXPECT_EQ(jobs_in[11], 602.0);  // job 4: candidate 6, last real

  communicate::real_buffer jobs_out{};
  for (std::size_t j = 0; j < 4; ++j) {
    jobs_out[2 * j] = plan.to_evaluate[j];
    jobs_out[2 * j + 1] = 10.0 * plan.to_evaluate[j];
  }
  communicate::real_buffer plistout{};
  EXPECT_EQ(put_back_results(plan, 2, jobs_out, plistout), 2);
  const std::vector<double> in_order(plistout.begin(), plistout.begin() + 12);
  EXPECT_EQ(in_order, (std::vector<double>{1, 10, -2, -20, 3, 30, 4, 40, -5, -50, 6, 60}));
}

TEST(GenerationPlan, AGenerationWhollyInTheJournalNeedsNoPool) {
  const communicate::real_buffer plistin = vectors_of(2);
  journaled_generation g;
  g.results = {filed_result{digest_of(plistin, 1), {1.5, 2.5}}, filed_result{digest_of(plistin, 2), {3.5, 4.5}}};
  const generation_plan plan = evaluate_missing(1, 2, nin, plistin, &g, new_journal_layout);
  EXPECT_TRUE(plan.from_journal());
  communicate::real_buffer plistout{};
  EXPECT_EQ(put_back_results(plan, 0, communicate::real_buffer{}, plistout), 2);
  EXPECT_EQ(std::vector<double>(plistout.begin(), plistout.begin() + 4), (std::vector<double>{1.5, 2.5, 3.5, 4.5}));
}

// The routine's store of results with nothing writable after it: a write past its end
// ends the process.
class guarded_store {
 public:
  guarded_store() {
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    pages_ = (sizeof(communicate::real_buffer) + page - 1) / page + 1;
    void* mapped = ::mmap(nullptr, pages_ * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::runtime_error("mmap");
    base_ = static_cast<std::byte*>(mapped);
    std::byte* guard = base_ + (pages_ - 1) * page;
    ::mprotect(guard, page, PROT_NONE);
    store_ = new (guard - sizeof(communicate::real_buffer)) communicate::real_buffer{};
  }
  guarded_store(const guarded_store&) = delete;
  guarded_store& operator=(const guarded_store&) = delete;
  ~guarded_store() { ::munmap(base_, pages_ * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE))); }
  communicate::real_buffer& store() { return *store_; }

 private:
  std::byte* base_ = nullptr;
  std::size_t pages_ = 0;
  communicate::real_buffer* store_ = nullptr;
};

// A worker may answer with more reals than a candidate's place holds once the jobs are not
// the candidates in order (some from the journal or reused): the report refuses such a
// count, and until it does nothing is written past the store.
TEST(GenerationPlan, AResultTooLongForItsCandidatesPlaceStaysInsideTheStore) {
  struct long_case {
    const char* what;
    std::vector<std::int32_t> jobs;
    std::vector<reused_result> reused;
    std::int32_t count;  // of the queue's results
  };
  const std::vector<long_case> cases = {
      {"candidate 200 the only job, 100 reals", {200}, {}, 100},
      {"candidate 200 with the input of job 1, 100 reals", {1}, {{200, 0, {}, 1}}, 100},
      {"candidate 200 reused with 100 reals", {}, {{200, 0, std::vector<double>(100, 1.0), 0}}, 0},
  };
  for (const long_case& c : cases) {
    SCOPED_TRACE(c.what);
    generation_plan plan = evaluate_all(1, 200);
    plan.to_evaluate = c.jobs;
    plan.reused = c.reused;
    communicate::real_buffer jobs_out{};
    std::fill_n(jobs_out.begin(), c.count, 7.0);
    EXPECT_EXIT(
        {
          guarded_store out;
          put_back_results(plan, c.count, jobs_out, out.store());
          std::exit(out.store()[0] == 7.0 || c.count == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST(GenerationPlan, AJournaledResultOfAnotherVectorIsFound) {
  const communicate::real_buffer plistin = vectors_of(3);
  journaled_generation g;
  g.results.resize(3);
  g.results[2] = filed_result{digest_of(plistin, 2), {0.0, 0.0}};  // candidate 3 under candidate 2's digest
  const generation_plan plan = evaluate_missing(1, 3, nin, plistin, &g, new_journal_layout);
  EXPECT_EQ(first_other_input(plan, nin, plistin), 3);
}

TEST(GenerationPlan, WithoutAJournalEveryCandidateGoesOutAsBefore) {
  const communicate::real_buffer plistin = vectors_of(4);
  const generation_plan plan = evaluate_all(1, 4);
  EXPECT_EQ(plan.to_evaluate, (std::vector<std::int32_t>{1, 2, 3, 4}));
  communicate::real_buffer jobs_in{};
  pack_jobs(plan, nin, plistin, jobs_in);
  EXPECT_EQ(jobs_in, plistin);
}

}  // namespace
