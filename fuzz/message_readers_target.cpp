// libFuzzer target: the readers of every incoming message kind, and the generic
// unpackers, run on a body of bytes placed in a PVM receive buffer as PVM delivers it.
//
// Input: one byte choosing the reader (for the generic unpackers, how many fields follow
// and which), the bytes that shape each destination (room, stride, slot), then the message
// body. A reader either returns or refuses the message with a stop of non-zero status;
// either way nothing may be written outside its destination, and a reader that returned
// must have left alone what it promises to leave alone and handed back counts within its
// room.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "communicate/limits.hpp"
#include "fuzz/input_bytes.hpp"
#include "fuzz/invariant.hpp"
#include "fuzz/reading.hpp"
#include "fuzz/received_message.hpp"
#include "fuzz/scratch_dir.hpp"
#include "fuzz/stop_catcher.hpp"
#include "textio/textio.hpp"

namespace {

using readings = std::vector<std::unique_ptr<fuzz::reading>>;

// A generic message is read field by field, in the order its sender packed them.
constexpr int max_generic_fields = 8;

readings choose_readings(fuzz::input_bytes& input) {
  readings chosen;
  switch (input.choice() % 6) {
    case 0:
      chosen.push_back(fuzz::task_list_reading());
      break;
    case 1:
      chosen.push_back(fuzz::data_reading(input));
      break;
    case 2:
      chosen.push_back(fuzz::result_reading(input));
      break;
    case 3:
      chosen.push_back(fuzz::flag_reading());
      break;
    case 4:
      chosen.push_back(fuzz::identity_reading());
      break;
    default:
      for (int fields = 1 + input.choice() % max_generic_fields; fields > 0; --fields) {
        chosen.push_back(fuzz::generic_reading(input));
      }
  }
  return chosen;
}

// A stop closes every unit. The log is opened again before the next input, as a worker's
// log file is open on it, so that no refusal line lands in a fort.1 where the fuzzer runs.
bool log_open = false;

void open_log() {
  if (log_open) return;
  const std::string path = fuzz::scratch_dir() + "/worker.log";
  if (textio::open_unit(communicate::log_unit, path) != 0) fuzz::broken("the scratch log opens");
  log_open = true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::catch_stops();
  fuzz::prepare_pvm();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  open_log();
  fuzz::input_bytes input(data, size);
  const readings chosen = choose_readings(input);
  const fuzz::received_message message(input.rest());
  std::size_t completed = 0;
  const std::optional<int> stop = fuzz::stop_status_of([&] {
    for (; completed < chosen.size(); ++completed) chosen[completed]->read();
  });
  if (stop) log_open = false;
  fuzz::expect(!stop || *stop != 0, "a refused message stops with a non-zero status");
  for (std::size_t r = 0; r < chosen.size(); ++r) chosen[r]->check(r < completed);
  return 0;
}
