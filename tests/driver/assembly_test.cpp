// Building the parameter vectors from validated indices.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "communicate/state.hpp"
#include "driver/tables.hpp"
#include "driver/vectors.hpp"

namespace {

namespace tables = driver::tables;
namespace vectors = driver::vectors;

// Temperature value p is 1000 + p and density value p is p / 2, for the first 100
// places; places 101 to 200 were never loaded and hold 0.0.
void load_known_tables() {
  tables::temparray.fill(0.0);
  tables::densarray.fill(0.0);
  for (int p = 1; p <= 100; ++p) {
    tables::temparray[static_cast<std::size_t>(p - 1)] = 1000.0 + p;
    tables::densarray[static_cast<std::size_t>(p - 1)] = p / 2.0;
  }
  tables::b2 = {};
  tables::a2 = {};
  tables::b2[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 150};
  tables::b2[1] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  tables::a2[0] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  tables::a2[1] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8};
  tables::ntemp = 3;  // so that 2.7 passes; row 3 is not used
  tables::ndens = 2;
}

std::vector<double> vector_of(int candidate) {
  auto first = vectors::plistin.begin() + 20 * (candidate - 1);
  return {first, first + 20};
}

TEST(assembly, EachVectorInterleavesTheValuesOfItsRows) {
  load_known_tables();
  vectors::plistin.fill(-7.0);  // what an earlier, larger generation left
  communicate::real_buffer list{};
  // Candidate 1: 2.7 selects temperature row 2, 1.999 density row 1.
  // Candidate 2: rows 1 and 2; the temperature row's last place was never loaded.
  const std::array<double, 4> indices{2.7, 1.999, 1.0, 2.0};
  std::copy(indices.begin(), indices.end(), list.begin());
  vectors::validate_indices(2, list);
  vectors::assemble_vectors(2);

  EXPECT_EQ(vector_of(1), (std::vector<double>{1003, 5,  1001, 10, 1004, 15, 1001, 20, 1005, 25,
                                               1009, 30, 1002, 35, 1006, 40, 1005, 45, 1003, 50}));
  EXPECT_EQ(vector_of(2), (std::vector<double>{1001, 1.0, 1002, 3.5, 1003, 0.5, 1004, 4.0, 1005, 1.0,
                                               1006, 4.0, 1007, 0.5, 1008, 4.0, 1009, 1.0, 0.0, 4.0}));
  for (std::size_t i = 40; i < vectors::plistin.size(); ++i) ASSERT_EQ(vectors::plistin[i], -7.0) << i;
}

TEST(assembly, AnEmptyPopulationLeavesTheVectorsAsTheyWere) {
  load_known_tables();
  vectors::plistin.fill(-7.0);
  vectors::assemble_vectors(0);
  for (double v : vectors::plistin) ASSERT_EQ(v, -7.0);
}

}  // namespace
