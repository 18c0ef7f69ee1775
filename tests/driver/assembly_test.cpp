// Building the parameter vectors from validated indices.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "communicate/state.hpp"
#include "driver/run_state.hpp"
#include "driver/vectors.hpp"

namespace {

namespace vectors = driver::vectors;

// A fresh run with known tables: temperature value p is 1000 + p and density value p is
// p / 2, for the first 100 places; places 101 to 200 were never loaded and hold 0.0.
// Returns the run's vector part.
driver::vector_state& run_with_known_tables() {
  driver::reset_run_state();
  driver::table_state& t = driver::state_of_run().tables;
  for (int p = 1; p <= 100; ++p) {
    t.temparray[static_cast<std::size_t>(p - 1)] = 1000.0 + p;
    t.densarray[static_cast<std::size_t>(p - 1)] = p / 2.0;
  }
  t.b2[0] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 150};
  t.b2[1] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  t.a2[0] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
  t.a2[1] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8};
  t.ntemp = 3;  // so that 2.7 passes; row 3 is not used
  t.ndens = 2;
  return driver::state_of_run().vectors;
}

std::vector<double> vector_of(const driver::vector_state& v, int candidate) {
  auto first = v.plistin.begin() + 20 * (candidate - 1);
  return {first, first + 20};
}

TEST(assembly, EachVectorInterleavesTheValuesOfItsRows) {
  driver::vector_state& v = run_with_known_tables();
  v.plistin.fill(-7.0);  // what an earlier, larger generation left
  communicate::real_buffer list{};
  // Candidate 1: 2.7 selects temperature row 2, 1.999 density row 1.
  // Candidate 2: rows 1 and 2; the temperature row's last place was never loaded.
  const std::array<double, 4> indices{2.7, 1.999, 1.0, 2.0};
  std::copy(indices.begin(), indices.end(), list.begin());
  vectors::validate_indices(2, list);
  vectors::assemble_vectors(2);

  EXPECT_EQ(vector_of(v, 1), (std::vector<double>{1003, 5,  1001, 10, 1004, 15, 1001, 20, 1005, 25,
                                               1009, 30, 1002, 35, 1006, 40, 1005, 45, 1003, 50}));
  EXPECT_EQ(vector_of(v, 2), (std::vector<double>{1001, 1.0, 1002, 3.5, 1003, 0.5, 1004, 4.0, 1005, 1.0,
                                               1006, 4.0, 1007, 0.5, 1008, 4.0, 1009, 1.0, 0.0, 4.0}));
  for (std::size_t i = 40; i < v.plistin.size(); ++i) ASSERT_EQ(v.plistin[i], -7.0) << i;
}

TEST(assembly, AnEmptyPopulationLeavesTheVectorsAsTheyWere) {
  driver::vector_state& v = run_with_known_tables();
  v.plistin.fill(-7.0);
  vectors::assemble_vectors(0);
  for (double value : v.plistin) ASSERT_EQ(value, -7.0);
}

}  // namespace
