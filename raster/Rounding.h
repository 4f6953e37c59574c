#pragma once
// Rounding used throughout Velisto: to nearest, ties to even, as the
// default floating-point rounding mode does. Never std::round, which rounds
// ties away from zero.
#include <cmath>

namespace velisto {

inline long long roundHalfEven(double v) { return std::llrint(v); }

inline int roundInt(double v) { return static_cast<int>(std::llrint(v)); }

// Truncation toward zero.
inline long long truncToZero(double v) { return static_cast<long long>(std::trunc(v)); }

} // namespace velisto
