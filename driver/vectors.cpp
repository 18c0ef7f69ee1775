/*
 * Defines the two index buffers and plistin as zero-filled globals.
 */
#include "driver/vectors.hpp"

namespace driver::vectors {

communicate::real_buffer tempindexs{};
communicate::real_buffer densindexs{};
communicate::real_buffer plistin{};

}  // namespace driver::vectors
