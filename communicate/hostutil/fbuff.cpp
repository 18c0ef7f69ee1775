#include "communicate/hostutil/fbuff.hpp"

#include <cstdio>

namespace communicate {

void fbuff() { std::fflush(nullptr); }

}  // namespace communicate
