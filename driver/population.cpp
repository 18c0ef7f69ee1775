/*
 * Stops the process through textio's fault stop when a population exceeds max_population; a
 * population exactly at the limit passes.
 */
#include "driver/population.hpp"

#include "driver/limits.hpp"
#include "textio/fault_stop.hpp"
#include "textio/textio.hpp"

namespace driver {

void refuse_oversized_population(std::int32_t ipopsize) {
  if (ipopsize <= max_population) return;
  textio::stop_on_fault(textio::stdout_unit, {"Error(Stop): population size greater then ipsz parameter"});
}

}  // namespace driver
