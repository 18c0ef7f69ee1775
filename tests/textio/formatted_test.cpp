// Formatted lines: each descriptor on its own, then whole lines as the report writes them.

#include <cfloat>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "textio/textio.hpp"

namespace {

namespace edit = textio::edit;

// One case: a single field and the exact text that formatted gives for a line holding only that
// field; name also becomes the case's test name.
struct field_case {
  const char* name;
  textio::field field;
  std::string expected;
};

// gtest prints a failing parameter through PrintTo; printing only the name reports the case by its
// name rather than as raw bytes.
void PrintTo(const field_case& c, std::ostream* out) { *out << c.name; }

class FormattedField : public testing::TestWithParam<field_case> {};

// The line holds one field, so the expected text also fixes the width: overflow and special values
// fill the whole field rather than widening or shortening it.
TEST_P(FormattedField, FillsExactlyItsWidth) {
  const field_case& c = GetParam();
  EXPECT_EQ(textio::formatted({c.field}), c.expected);
}

const double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

// One generic lambda is shared by the instantiations; gtest needs test names of letters, digits
// and underscores, which every case name keeps.
auto case_name = [](const auto& info) { return std::string(info.param.name); };

INSTANTIATE_TEST_SUITE_P(
    TextAndBlanks, FormattedField,
    testing::Values(field_case{"text_as_is", edit::text("BEST FIT SO FAR:"), "BEST FIT SO FAR:"},
                    field_case{"text_keeps_its_blanks", edit::text(" a  "), " a  "},
                    field_case{"two_blanks", edit::blanks(2), "  "}),
    case_name);

// Iw holds at most w characters counting the minus sign; anything longer turns the whole field
// into asterisks. For example, -100 needs four characters in I3, and INT32_MIN needs eleven, so it
// fits I11 but not I10.
INSTANTIATE_TEST_SUITE_P(
    Integer, FormattedField,
    testing::Values(field_case{"I3_widest_positive", edit::integer(3, 999), "999"},
                    field_case{"I3_widest_negative", edit::integer(3, -99), "-99"},
                    field_case{"I3_too_many_digits", edit::integer(3, 1000), "***"},
                    field_case{"I3_sign_does_not_fit", edit::integer(3, -100), "***"},
                    field_case{"I3_zero", edit::integer(3, 0), "  0"},
                    field_case{"I5_right_aligned", edit::integer(5, 42), "   42"},
                    field_case{"I11_int32_min", edit::integer(11, INT32_MIN), "-2147483648"},
                    field_case{"I10_int32_min", edit::integer(10, INT32_MIN), "**********"}),
    case_name);

// fixed(w, d, v) rounds to d decimals, writes a zero before the point below one, drops the minus
// of a result that rounds to zero, and fills the field with asterisks when the rounded text is
// longer than w. For example, 9999.995 becomes 10000.00, eight characters for seven, and 1e8 in
// F12.3 becomes 100000000.000, thirteen for twelve.
INSTANTIATE_TEST_SUITE_P(
    Fixed, FormattedField,
    testing::Values(field_case{"F7_2_zero_before_point", edit::fixed(7, 2, 0.5), "   0.50"},
                    field_case{"F7_2_index", edit::fixed(7, 2, 2.7), "   2.70"},
                    field_case{"F7_2_negative", edit::fixed(7, 2, -1.5), "  -1.50"},
                    field_case{"F7_2_negative_below_one", edit::fixed(7, 2, -0.5), "  -0.50"},
                    field_case{"F7_2_negative_rounding_to_zero", edit::fixed(7, 2, -0.004), "   0.00"},
                    field_case{"F7_2_negative_zero", edit::fixed(7, 2, -0.0), "   0.00"},
                    field_case{"F7_2_carry", edit::fixed(7, 2, 9.999), "  10.00"},
                    // 999.995 is stored a little above itself, so it rounds up to 1000.00.
                    field_case{"F7_2_carry_to_full_width", edit::fixed(7, 2, 999.995), "1000.00"},
                    field_case{"F7_2_negative_carry", edit::fixed(7, 2, -99.999), "-100.00"},
                    field_case{"F7_2_full_width", edit::fixed(7, 2, 1234.5), "1234.50"},
                    field_case{"F7_2_carry_too_wide", edit::fixed(7, 2, 9999.995), "*******"},
                    field_case{"F7_2_sign_too_wide", edit::fixed(7, 2, -999.999), "*******"},
                    field_case{"F7_2_huge", edit::fixed(7, 2, 1e300), "*******"},
                    field_case{"F12_3_figure", edit::fixed(12, 3, 7.0), "       7.000"},
                    field_case{"F12_3_widest", edit::fixed(12, 3, 99999999.9994), "99999999.999"},
                    field_case{"F12_3_ten_to_the_eight", edit::fixed(12, 3, 1e8), "************"},
                    field_case{"F12_3_widest_negative", edit::fixed(12, 3, -9999999.999), "-9999999.999"},
                    field_case{"F12_3_minus_ten_to_the_seven", edit::fixed(12, 3, -1e7), "************"},
                    field_case{"F7_2_plus_infinity", edit::fixed(7, 2, inf), "+++++++"},
                    field_case{"F7_2_minus_infinity", edit::fixed(7, 2, -inf), "-------"},
                    field_case{"F7_2_not_a_number", edit::fixed(7, 2, nan), "???????"}),
    case_name);

// One digit before the point and d decimals, then a signed two-digit exponent after E; a
// three-digit exponent takes the E's place, so the field stays w wide. Width 14 with 7 decimals is
// sign place, digit, point, seven digits and four exponent characters, so width 10 overflows.
// Negative zero loses its sign here too.
INSTANTIATE_TEST_SUITE_P(
    Scientific, FormattedField,
    testing::Values(
        field_case{"one", edit::scientific(14, 7, 1.0), " 1.0000000E+00"},
        field_case{"rounded_mantissa", edit::scientific(14, 7, 123.456789), " 1.2345679E+02"},
        field_case{"negative_fills_the_field", edit::scientific(14, 7, -0.5), "-5.0000000E-01"},
        field_case{"negative_one", edit::scientific(14, 7, -1.0), "-1.0000000E+00"},
        field_case{"quarter", edit::scientific(14, 7, 0.25), " 2.5000000E-01"},
        field_case{"zero", edit::scientific(14, 7, 0.0), " 0.0000000E+00"},
        field_case{"negative_zero", edit::scientific(14, 7, -0.0), " 0.0000000E+00"},
        field_case{"largest_two_digit_exponent", edit::scientific(14, 7, 1e99), " 1.0000000E+99"},
        field_case{"smallest_two_digit_exponent", edit::scientific(14, 7, 1e-99), " 1.0000000E-99"},
        field_case{"three_digit_exponent_drops_the_E", edit::scientific(14, 7, 1e100), " 1.0000000+100"},
        field_case{"three_digit_negative_exponent", edit::scientific(14, 7, 1e-100), " 1.0000000-100"},
        field_case{"negative_with_three_digit_exponent", edit::scientific(14, 7, -1e-100), "-1.0000000-100"},
        field_case{"largest", edit::scientific(14, 7, DBL_MAX), " 1.7976931+308"},
        field_case{"smallest_subnormal", edit::scientific(14, 7, std::numeric_limits<double>::denorm_min()),
                   " 4.9406565-324"},
        field_case{"carry_raises_the_exponent", edit::scientific(14, 7, 9.999999999), " 1.0000000E+01"},
        field_case{"carry_into_three_digit_exponent", edit::scientific(14, 7, 9.99999999e99),
                   " 1.0000000+100"},
        // 9.99999995 is stored a little below itself, so no carry.
        field_case{"no_carry_below_the_half", edit::scientific(14, 7, 9.99999995), " 9.9999999E+00"},
        field_case{"too_narrow", edit::scientific(10, 7, 1.0), "**********"},
        field_case{"plus_infinity", edit::scientific(14, 7, inf), "++++++++++++++"},
        field_case{"minus_infinity", edit::scientific(14, 7, -inf), "--------------"},
        field_case{"not_a_number", edit::scientific(14, 7, nan), "??????????????"}),
    case_name);

// An empty list gives an empty line. The blank in "a 1b" is the I2 field's own padding, not a
// separator.
TEST(FormattedLine, FieldsFollowOneAnotherWithNothingBetween) {
  EXPECT_EQ(textio::formatted({}), "");
  EXPECT_EQ(textio::formatted({edit::text("a"), edit::integer(2, 1), edit::text("b")}), "a 1b");
}

// The report's three layouts, with candidate 3: indices 1.0 and 3.0, figure 7.0, fitness 0.25.
TEST(FormattedLine, ReportFileCandidateLine) {
  // Widths 3+2+3+2+3+2+12+14 make the 41 checked below.
  const std::string line = textio::formatted(
      {edit::integer(3, 3), edit::blanks(2), edit::integer(3, 1), edit::blanks(2), edit::integer(3, 3),
       edit::blanks(2), edit::fixed(12, 3, 7.0), edit::scientific(14, 7, 0.25)});
  // I3, 2X, I3, 2X, I3, 2X, F12.3, 1PE14.7
  EXPECT_EQ(line, "  3" "  " "  1" "  " "  3" "  " "       7.000" " 2.5000000E-01");
  EXPECT_EQ(line.size(), 41u);
}

TEST(FormattedLine, StandardOutputCandidateLine) {
  const std::string line = textio::formatted(
      {edit::integer(3, 3), edit::blanks(2), edit::fixed(7, 2, 1.0), edit::blanks(2), edit::fixed(7, 2, 3.0),
       edit::blanks(2), edit::fixed(12, 3, 7.0), edit::scientific(14, 7, 0.25)});
  // I3, 2X, F7.2, 2X, F7.2, 2X, F12.3, 1PE14.7
  EXPECT_EQ(line, "  3" "  " "   1.00" "  " "   3.00" "  " "       7.000" " 2.5000000E-01");
  // Widths 3+2+7+2+7+2+12+14 = 49.
  EXPECT_EQ(line.size(), 49u);
}

// All zeros with a fitness of -1.0, the values the best line shows before any best exists.
TEST(FormattedLine, BestSoFarLineBeforeAnyBest) {
  const std::string line = textio::formatted(
      {edit::text("BEST FIT SO FAR:"), edit::fixed(7, 2, 0.0), edit::blanks(2), edit::fixed(7, 2, 0.0),
       edit::blanks(2), edit::fixed(12, 3, 0.0), edit::blanks(2), edit::scientific(14, 7, -1.0)});
  // The text is followed directly by the first F7.2 with no blank between them.
  EXPECT_EQ(line, "BEST FIT SO FAR:" "   0.00" "  " "   0.00" "  " "       0.000" "  " "-1.0000000E+00");
  // Widths 16+7+2+7+2+12+2+14 = 62.
  EXPECT_EQ(line.size(), 62u);
}

}  // namespace
