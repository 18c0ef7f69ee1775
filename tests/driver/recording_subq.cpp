// Stands in for the evaluation on the worker pool, which needs a virtual machine and
// worker programs, so that subfort's own sequence can be watched: it writes on standard
// output what it was handed, in the same stream as the driver's lines, and answers each
// candidate i with fitness i / 10 and figure number i.
#include <cstdio>

#include "driver/subq.hpp"

namespace driver {

void subq(std::int32_t maxgen, std::int32_t ipopsize, std::int32_t nin, std::int32_t& nout,
          const communicate::real_buffer& plistin, communicate::real_buffer& plistout) {
  std::printf("subq maxgen=%d ipopsize=%d nin=%d\n", maxgen, ipopsize, nin);
  for (std::int32_t i = 0; i < ipopsize; ++i) {
    for (std::int32_t k = 0; k < nin; ++k) {
      std::printf(k == 0 ? "%g" : " %g", plistin[static_cast<std::size_t>(i * nin + k)]);
    }
    std::printf("\n");
    plistout[static_cast<std::size_t>(2 * i)] = (i + 1) / 10.0;
    plistout[static_cast<std::size_t>(2 * i + 1)] = i + 1;
  }
  std::fflush(stdout);
  nout = 2;
}

}  // namespace driver
