/*
 * Routes every textio stop to throw_stop, which throws detail::stopped carrying the stop's status.
 */
#include "fuzz/stop_catcher.hpp"

#include "textio/textio.hpp"

namespace fuzz {

namespace {

[[noreturn]] void throw_stop(int status) { throw detail::stopped{status}; }

}  // namespace

void catch_stops() { textio::set_stop_handler(throw_stop); }

}  // namespace fuzz
