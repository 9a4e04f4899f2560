#pragma once
// A bound step's numbers as their answer's "%2.10f" text reads back (vemo::fixedReadBack), taken all
// at once after the step: four at a time where the processor has AVX2 and a fused multiply-add (the
// product's rounding error that one instruction's, the number Dekker's product gives, exactly).
#include <cstdint>

namespace eqnpack {

// Each of values[0, count) whose bit is clear in integers replaced by the value its text reads back,
// true; false when one has none short of its text (the values are then not the answer's).
bool ReadBackAll(double* values, int count, uint32_t integers);

// The two forms ReadBackAll chooses between; the wide one only where HasWideReadBack.
bool ReadBackAllPlain(double* values, int count, uint32_t integers);
bool ReadBackAllWide(double* values, int count, uint32_t integers);
bool HasWideReadBack();

} // namespace eqnpack
