// Writes a run's results into its journal as the queue files them: one record per result,
// on the generation under way, and the generation's record once all its results are in.
#pragma once

#include <cstdint>
#include <vector>

#include "communicate/queue/run_events.hpp"
#include "farm/generation_plan.hpp"
#include "farm/journal_file.hpp"
#include "farm/journal_format.hpp"

namespace farm {

class journal_recorder final : public communicate::run_observer {
 public:
  // For a run of `generations` generations, in a journal of layout `l`: the last
  // generation's end waits for the disk.
  journal_recorder(journal::journal_file file, journal::layout l, std::int32_t generations)
      : file_(std::move(file)), layout_(l), generations_(generations) {}

  // The file mark and the header of a new journal, onto the disk with the first sync.
  void write_start(const journal::header& run);
  // For a file this run made: removed at its end when it took no record after its start.
  void remove_at_end_unless_grown() { file_.remove_at_end_unless_grown(); }

  // Each result's evaluation time too, for the longest-first order of a resumed run.
  void record_times(bool on) { record_times_ = on; }

  // The generation whose jobs go to the queue next.
  void begin(const generation_plan& plan) { under_way_ = plan; }
  const generation_plan& under_way() const { return under_way_; }
  void result_filed(const communicate::result_event& e) override;
  // The results reused without a job (their values in plistout, `count` reals a candidate,
  // as the generation's report takes them) and its record; after the run's last
  // generation, the journal to disk now.
  void generation_complete(const generation_plan& plan, std::int32_t count, const communicate::real_buffer& plistout);

 private:
  journal::journal_file file_;
  journal::layout layout_;
  std::int32_t generations_;
  generation_plan under_way_;
  std::vector<std::byte> record_;  // the storage of every result's record
  bool record_times_ = false;
};

}  // namespace farm
