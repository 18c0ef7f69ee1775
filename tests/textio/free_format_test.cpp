// Free-format lines, character by character. Every expected line is spelt out here:
// a leading blank, then each item in its field.

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "textio/textio.hpp"

namespace {

using textio::free_item;

// A run of n blanks, used to spell out the padding of each expected field.
std::string blanks(std::size_t n) { return std::string(n, ' '); }
// Runs of x: items view texts they do not own, so the item texts live as long as the test.
const std::string many_xs(200, 'x');
// n above 200 is clamped by substr to the whole run.
std::string_view xs(std::size_t n) { return std::string_view(many_xs).substr(0, n); }
// An owned run of n x, used to build the expected text.
std::string x_text(std::size_t n) { return std::string(n, 'x'); }

// One case: the items of a single free-format statement and everything it must write.
struct free_case {
  const char* name;
  std::vector<free_item> items;
  std::string expected;  // the statement's lines, each ending in '\n'
};

void PrintTo(const free_case& c, std::ostream* out) { *out << c.name; }

class FreeFormat : public testing::TestWithParam<free_case> {};

// The whole text is compared, line ends included, so a missing break or an extra blank anywhere
// fails the case.
TEST_P(FreeFormat, WritesTheLinesCharacterByCharacter) {
  const free_case& c = GetParam();
  EXPECT_EQ(textio::free_format(c.items), c.expected);
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// A 23-character field of 1.0: the number ends on the 18th character, five blanks after.
const std::string real_one = blanks(2) + "1.00000000000000" + blanks(5);

// Each number is written as one blank and its field, 11 characters for an integer, and the line's
// leading blank serves as the blank of a first item. So "12" after "ndens=" is one blank, nine
// padding blanks and two digits; INT32_MIN fills all eleven; a text after a number gets one blank,
// and a text after a text gets none.
INSTANTIATE_TEST_SUITE_P(
    TextsAndIntegers, FreeFormat,
    testing::Values(
        free_case{"empty_statement", {}, " \n"},
        free_case{"text_then_integer", {"ndens=", 12}, " ndens=" + blanks(1 + 9) + "12\n"},
        free_case{"text_follows_text_directly", {"a", "b"}, " ab\n"},
        free_case{"trailing_blanks_of_a_text_kept", {"ab  ", 1}, " ab  " + blanks(1 + 10) + "1\n"},
        free_case{"text_after_number_gets_a_blank", {5, "x"}, blanks(1 + 10) + "5 x\n"},
        free_case{"zero", {0}, blanks(1 + 10) + "0\n"},
        free_case{"negative_sign_before_digits", {-7}, blanks(1 + 9) + "-7\n"},
        free_case{"int32_max", {INT32_MAX}, blanks(1 + 1) + "2147483647\n"},
        free_case{"int32_min_fills_the_field", {INT32_MIN}, " -2147483648\n"},
        free_case{"text_index_real_text_integer",
                  {"ERROR(STOP):tempindexs(", 5, ")=", 0.5, " < 1"},
                  " ERROR(STOP):tempindexs(" + blanks(1 + 10) + "5 )=" + blanks(1 + 1) +
                      "0.500000000000000" + blanks(5) + "  < 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// A real's field is 23 characters wide. In fixed form, used from 0.1 up to just under 1e15, there
// are 15 significant digits ending on the 18th character, followed by five blanks. Otherwise the D
// form holds 15 significant digits and a three-digit exponent. Zero takes the D form, and
// infinities and NaN fill the field with +, - or ?.
INSTANTIATE_TEST_SUITE_P(
    Reals, FreeFormat,
    testing::Values(
        free_case{"one", {1.0}, " " + real_one + "\n"},
        free_case{"half_gets_a_zero_and_15_decimals", {0.5},
                  blanks(1 + 1) + "0.500000000000000" + blanks(5) + "\n"},
        free_case{"some_decimals", {123.456}, blanks(1 + 2) + "123.456000000000" + blanks(5) + "\n"},
        free_case{"two_thirds_rounded", {2.0 / 3.0}, blanks(1 + 1) + "0.666666666666667" + blanks(5) + "\n"},
        free_case{"negative_one", {-1.0}, blanks(1 + 1) + "-1.00000000000000" + blanks(5) + "\n"},
        free_case{"negative_half_fills_to_the_18th", {-0.5}, " -0.500000000000000" + blanks(5) + "\n"},
        free_case{"fifteen_integer_digits_end_with_the_point",
                  {999999999999999.0}, blanks(1 + 2) + "999999999999999." + blanks(5) + "\n"},
        free_case{"large_negative_rounded", {-123456789012345.6},
                  blanks(1 + 1) + "-123456789012346." + blanks(5) + "\n"},
        free_case{"a_tenth_is_fixed_point", {0.1}, blanks(1 + 1) + "0.100000000000000" + blanks(5) + "\n"},
        free_case{"zero_in_exponent_form", {0.0}, blanks(1 + 2) + "0.00000000000000D+000\n"},
        free_case{"negative_zero_as_zero", {-0.0}, blanks(1 + 2) + "0.00000000000000D+000\n"},
        free_case{"hundredth", {0.01}, blanks(1 + 2) + "1.00000000000000D-002\n"},
        free_case{"ten_to_the_fifteen", {1e15}, blanks(1 + 2) + "1.00000000000000D+015\n"},
        free_case{"ten_to_the_hundred", {1e100}, blanks(1 + 2) + "1.00000000000000D+100\n"},
        free_case{"negative_tiny", {-2.5e-300}, blanks(1 + 1) + "-2.50000000000000D-300\n"},
        free_case{"largest", {DBL_MAX}, blanks(1 + 2) + "1.79769313486232D+308\n"},
        free_case{"smallest_subnormal", {std::numeric_limits<double>::denorm_min()},
                  blanks(1 + 2) + "4.94065645841247D-324\n"},
        free_case{"plus_infinity", {inf}, " " + std::string(23, '+') + "\n"},
        free_case{"minus_infinity", {-inf}, " " + std::string(23, '-') + "\n"},
        free_case{"not_a_number", {nan}, " " + std::string(23, '?') + "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Rounding to 15 digits carries into the higher digits, and the layout follows the
// rounded digits while the choice of form follows the value as it is.
INSTANTIATE_TEST_SUITE_P(
    Carry, FreeFormat,
    testing::Values(
        free_case{"sixteen_nines_become_one", {0.9999999999999999}, " " + real_one + "\n"},
        free_case{"carry_adds_an_integer_digit", {99.99999999999999},
                  blanks(1 + 2) + "100.000000000000" + blanks(5) + "\n"},
        free_case{"mantissa_up_to_ten_raises_the_exponent", {9.999999999999999e-3},
                  blanks(1 + 2) + "1.00000000000000D-002\n"},
        free_case{"just_below_a_tenth_stays_in_exponent_form", {0.09999999999999999},
                  blanks(1 + 2) + "1.00000000000000D-001\n"},
        // Below 1e15 but rounding up to it: sixteen integer digits do not fit the fixed
        // form, so it is written as 1e15 is.
        free_case{"rounding_up_to_ten_to_the_fifteen", {999999999999999.75},
                  blanks(1 + 2) + "1.00000000000000D+015\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Lines hold at most 80 characters; numbers move whole to a new line, texts break.
INSTANTIATE_TEST_SUITE_P(
    Wrapping, FreeFormat,
    testing::Values(
        free_case{"text_and_five_reals", {"densarray=", 1.0, 1.0, 1.0, 1.0, 1.0},
                  " densarray= " + real_one + " " + real_one + "\n" +  //
                      " " + real_one + " " + real_one + " " + real_one + "\n"},
        free_case{"six_integers_fill_a_line", {1, 2, 3, 4, 5, 6, 7},
                  blanks(11) + "1" + blanks(11) + "2" + blanks(11) + "3" + blanks(11) + "4" +
                      blanks(11) + "5" + blanks(11) + "6\n" + blanks(11) + "7\n"},
        free_case{"integer_ending_on_the_80th", {xs(67), 7}, " " + x_text(67) + blanks(11) + "7\n"},
        free_case{"integer_one_too_wide", {xs(68), 7}, " " + x_text(68) + "\n" + blanks(11) + "7\n"},
        free_case{"long_text_breaks_at_80", {xs(100)}, " " + x_text(79) + "\n " + x_text(21) + "\n"},
        free_case{"text_of_two_full_lines", {xs(160)},
                  " " + x_text(79) + "\n " + x_text(79) + "\n " + x_text(2) + "\n"},
        free_case{"text_filling_the_line_exactly", {xs(79)}, " " + x_text(79) + "\n"},
        free_case{"text_after_text_with_two_left", {xs(77), "abc"}, " " + x_text(77) + "ab\n c\n"},
        free_case{"text_after_text_with_one_left", {xs(78), "ab"}, " " + x_text(78) + "\n ab\n"},
        free_case{"text_after_full_line", {xs(79), "y"}, " " + x_text(79) + "\n y\n"},
        free_case{"text_after_number_with_two_left", {xs(53), 1.0, "abc"},
                  " " + x_text(53) + " " + real_one + " a\n bc\n"},
        free_case{"text_after_number_with_one_left", {xs(54), 1.0, "abc"},
                  " " + x_text(54) + " " + real_one + "\n abc\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Forty groups of a text, a real and an integer force many wraps. The ASSERT also requires the
// output to end in a line end, and each line must start with its blank.
TEST(FreeFormatLines, NoLineIsLongerThan80) {
  std::vector<free_item> items;
  for (int i = 0; i < 40; ++i) {
    items.emplace_back("t");
    items.emplace_back(1.5);
    items.emplace_back(i);
  }
  const std::string lines = textio::free_format(items);
  std::size_t start = 0;
  while (start < lines.size()) {
    const std::size_t end = lines.find('\n', start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LE(end - start, 80u);
    EXPECT_EQ(lines[start], ' ');
    start = end + 1;
  }
}

}  // namespace
