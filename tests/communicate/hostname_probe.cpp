// Run inside a UTS namespace whose host name was just set: checks that getcompname
// delivers the expected 30-character field.
//   comm_hostname_probe EXPECTED     (EXPECTED: the name, or "error")
#include <cstdio>
#include <string>

#include "communicate/hostutil/getcompname.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: comm_hostname_probe EXPECTED\n");
    return 2;
  }
  std::string expected = argv[1];
  expected.resize(30, ' ');
  std::string field(30, '#');
  communicate::getcompname(field.data(), 30);
  if (field == expected) return 0;
  std::fprintf(stderr, "getcompname gave [%s], expected [%s]\n", field.c_str(), expected.c_str());
  return 1;
}
