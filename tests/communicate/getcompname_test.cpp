// getcompname. The machine's own name comes from the real system; names the machine
// cannot be given here come through the host-name seam (the 29/30-character boundary is
// also checked for real in a UTS namespace, see hostname_probe.cpp).
#include "communicate/hostutil/getcompname.hpp"

#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/test_files.hpp"

namespace {

using comm_test::padded;

std::string compname(std::int32_t width) {
  std::string field(static_cast<std::size_t>(width), '#');
  communicate::getcompname(field.data(), width);
  return field;
}

TEST(Getcompname, GivesTheMachinesNameBlankPadded) {
  utsname machine{};
  ASSERT_EQ(::uname(&machine), 0);
  const std::string name = machine.nodename;
  ASSERT_LT(name.size(), 30u) << "this machine's name is too long for the case";
  EXPECT_EQ(compname(30), padded(name, 30));
}

// Fake host-name sources, each behaving as a system may for a name of a given length.
constexpr const char* name29 = "abcdefghij-klmnopqrst-uvwxyz1";
constexpr const char* name30 = "abcdefghij-klmnopqrst-uvwxyz12";

int gives_29(char* room, std::size_t size) {  // fits with its terminator into 30
  if (std::strlen(name29) + 1 > size) return errno = ENAMETOOLONG, -1;
  std::strcpy(room, name29);
  return 0;
}
int refuses_30(char* room, std::size_t size) {  // as glibc: no room, no name
  if (std::strlen(name30) + 1 > size) return errno = ENAMETOOLONG, -1;
  std::strcpy(room, name30);
  return 0;
}
int truncates_30(char* room, std::size_t size) {  // as POSIX allows: cut, unterminated
  std::strncpy(room, name30, size);
  return 0;
}
int fails(char*, std::size_t) { return errno = EFAULT, -1; }

class GetcompnameSeam : public ::testing::Test {
 protected:
  communicate::hostname_source saved = nullptr;
  void use(communicate::hostname_source source) { saved = communicate::set_hostname_source(source); }
  void TearDown() override {
    if (saved != nullptr) communicate::set_hostname_source(saved);
  }
};

TEST_F(GetcompnameSeam, TwentyNineCharactersFitAThirtyCharacterField) {
  use(gives_29);
  EXPECT_EQ(compname(30), std::string(name29) + " ");
}

TEST_F(GetcompnameSeam, ThirtyCharactersDoNotFitWhateverTheSystemDoes) {
  for (communicate::hostname_source source : {refuses_30, truncates_30}) {
    use(source);
    EXPECT_EQ(compname(30), "error" + std::string(25, ' '));
    TearDown();
  }
}

TEST_F(GetcompnameSeam, FailureGivesErrorCutToANarrowField) {
  use(fails);
  EXPECT_EQ(compname(30), padded("error", 30));
  EXPECT_EQ(compname(6), "error ");
  EXPECT_EQ(compname(3), "err");
}

}  // namespace
