// The parameter vectors of one generation and the candidate indices they are built from.
//
// Candidate i's vector takes places vector_width * (i - 1) + 1 to vector_width * i of
// plistin: the k-th temperature value at place 2k - 1 of the vector and the k-th density
// value at place 2k, for k = 1 to row_width.
#pragma once

#include <cstdint>

#include "communicate/state.hpp"

namespace driver::vectors {

// Both work on the run's state (run_state.hpp): its tables, and its vector part, which
// they fill.

// Copies the candidates' indices out of the candidate list and tests each against its
// table: every temperature index before any density index, the upper bound before the
// lower. The first index out of range writes its line to standard output and stops the
// process with a non-zero status. An index passes when it lies from 1.0 to the row count
// as a real, so 2.7 passes and selects row 2. ipopsize is at most max_population.
void validate_indices(std::int32_t ipopsize, const communicate::real_buffer& listin);

// Builds the vectors of candidates 1 to ipopsize from their validated indices.
void assemble_vectors(std::int32_t ipopsize);

}  // namespace driver::vectors
