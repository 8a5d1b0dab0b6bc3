#pragma once
// SQLite is built for the baseline instruction set. Qt's string hashing (a QHash with QString keys)
// can return with the upper halves of the AVX registers still in use; while they are, the CPU runs
// baseline SSE code, which SQLite's inner loops are full of, about a fifth slower. Calls into SQLite
// that do real work start from a clean state.

namespace vak {

// Clears the upper halves of the AVX registers (vzeroupper) where the CPU has them; otherwise nothing.
void clearUpperVectorState();

} // namespace vak
