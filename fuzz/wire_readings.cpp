// The readers of the five message kinds. Each is called as its caller in the module calls
// it, with that caller's operation name and refusal unit (a worker's log, or the master's
// standard output), and with a destination of the room the caller gives it.
#include <array>
#include <cstdint>

#include "communicate/limits.hpp"
#include "communicate/messages.hpp"
#include "communicate/state.hpp"
#include "fuzz/guarded.hpp"
#include "fuzz/invariant.hpp"
#include "fuzz/reading.hpp"
#include "textio/textio.hpp"

namespace fuzz {

namespace wire = communicate::wire;
using communicate::log_unit;
using textio::stdout_unit;

namespace {

// The module's own buffers hold max_reals; smaller rooms put the refusal of a count that
// does not fit within reach of short inputs.
constexpr std::array<std::size_t, 5> real_rooms{communicate::max_reals, 20, 2, 1, 0};

class task_list final : public reading {
 public:
  void read() override {
    wire::read_on_behalf_of("x_rtids_p", log_unit);
    count_ = wire::read_task_list(list_.value, "x_rtids_p");
  }
  void check(bool completed) const override {
    expect(list_.guards_hold(), "x_rtids_p writes nothing outside the task list");
    if (!completed) return;
    expect(count_ >= 0 && count_ <= communicate::task_slots, "x_rtids_p hands back a count within the list");
    for (auto slot = static_cast<std::size_t>(count_); slot < list_.value.size(); ++slot) {
      expect(holds_pattern(&list_.value[slot], sizeof list_.value[slot]),
             "x_rtids_p leaves the slots past the count alone");
    }
  }

 private:
  fenced<communicate::tid_list> list_;
  std::int32_t count_ = untouched_count;
};

class data final : public reading {
 public:
  explicit data(input_bytes& input) : into_(input.pick(real_rooms)) {}
  void read() override {
    wire::read_on_behalf_of("x_rdat_p", log_unit);
    flag_ = wire::read_data(count_, into_.room(), "x_rdat_p");
  }
  void check(bool completed) const override {
    expect(into_.guards_hold(), "x_rdat_p writes nothing outside its buffer");
    if (!completed) return;
    if (flag_ == 0) {
      expect(count_ == untouched_count, "a data message of flag 0 leaves the count alone");
      expect(into_.only_written([](std::size_t) { return false; }), "a data message of flag 0 leaves the buffer alone");
      return;
    }
    expect(count_ >= 0 && static_cast<std::size_t>(count_) <= into_.room_size(),
           "x_rdat_p hands back a count within its buffer");
    const auto count = static_cast<std::size_t>(count_);
    expect(into_.only_written([count](std::size_t i) { return i < count; }),
           "x_rdat_p writes only the reals it counts");
  }

 private:
  guarded<double> into_;
  std::int32_t count_ = untouched_count;
  std::int32_t flag_ = 0;
};

// The master files a result at slot * count: the queue's slot is the job it handed out
// (0 to max_jobs - 1), the gather's the sender index the message itself brings.
class result final : public reading {
 public:
  explicit result(input_bytes& input) : into_(input.pick(real_rooms)) {
    slot_from_sender_ = input.choice() % 2 == 0;
    if (!slot_from_sender_) job_ = static_cast<std::int32_t>(input.choice() % communicate::max_jobs) + 1;
  }
  void read() override {
    if (slot_from_sender_) {
      wire::read_on_behalf_of("x_rdat_c", stdout_unit);
      slot_ = wire::read_result_sender();
      wire::read_result_values(count_, into_.room(), slot_, "x_rdat_c", "who=", slot_);
    } else {
      wire::read_on_behalf_of("x_cque_c", stdout_unit);
      wire::read_result_sender();
      slot_ = job_ - 1;
      wire::read_result_values(count_, into_.room(), slot_, "x_cque_c", "job=", job_);
    }
  }
  void check(bool completed) const override {
    expect(into_.guards_hold(), "a result writes nothing outside the master's buffer");
    if (!completed) return;
    expect(count_ >= 0, "a result hands back a count of 0 or more");
    const std::int64_t first = std::int64_t{slot_} * count_;
    const std::int64_t end = first + count_;
    expect(first >= 0 && end <= static_cast<std::int64_t>(into_.room_size()),
           "a result's place lies within the master's buffer");
    expect(into_.only_written([&](std::size_t i) {
             return static_cast<std::int64_t>(i) >= first && static_cast<std::int64_t>(i) < end;
           }),
           "a result writes only its own place");
  }

 private:
  guarded<double> into_;
  bool slot_from_sender_ = false;
  std::int32_t job_ = 1;
  std::int32_t slot_ = 0;
  std::int32_t count_ = untouched_count;
};

// A flag or an identity is one integer into a variable of the caller's: only a crash or
// a stop without its line could go wrong.
class flag final : public reading {
 public:
  void read() override {
    wire::read_on_behalf_of("x_rflg_p", log_unit);
    wire::read_flag();
  }
  void check(bool) const override {}
};

class identity final : public reading {
 public:
  void read() override {
    wire::read_on_behalf_of("x_riflg_c", stdout_unit);
    wire::read_identity();
  }
  void check(bool) const override {}
};

}  // namespace

std::unique_ptr<reading> task_list_reading() { return std::make_unique<task_list>(); }
std::unique_ptr<reading> data_reading(input_bytes& input) { return std::make_unique<data>(input); }
std::unique_ptr<reading> result_reading(input_bytes& input) { return std::make_unique<result>(input); }
std::unique_ptr<reading> flag_reading() { return std::make_unique<flag>(); }
std::unique_ptr<reading> identity_reading() { return std::make_unique<identity>(); }

}  // namespace fuzz
