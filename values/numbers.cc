#include "values/numbers.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace zelvora {
namespace {

constexpr std::uint32_t shift_count(Integer n) {
  return static_cast<std::uint32_t>(n) & 31u;
}

}  // namespace

Real real_remainder(Real a, Real b) {
  // fmod is exactly a - b * trunc(a / b), without the rounding of the
  // division, and keeps the sign of a.
  return std::fmod(a, b);
}

Integer and_bits(Integer a, Integer b) { return a & b; }

Integer shift_bits_left(Integer value, Integer n) {
  return static_cast<Integer>(static_cast<std::uint32_t>(value)
                              << shift_count(n));
}

Integer shift_bits_right(Integer value, Integer n) {
  // Shift the bits unsigned; for a negative value shift its complement so
  // that ones come in from the left.
  const std::uint32_t bits = static_cast<std::uint32_t>(value);
  const std::uint32_t shifted =
      value < 0 ? ~(~bits >> shift_count(n)) : bits >> shift_count(n);
  return static_cast<Integer>(shifted);
}

Integer low_byte(Integer value) { return value & 0xFF; }

Integer truncate_real(Real x) {
  constexpr Integer kMin = std::numeric_limits<Integer>::min();
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  if (std::isnan(x)) return 0;
  // Every Real in (kMin - 1, kMax + 1) truncates into the range.
  if (x >= static_cast<Real>(kMax) + 1.0) return kMax;
  if (x <= static_cast<Real>(kMin) - 1.0) return kMin;
  return static_cast<Integer>(x);
}

}  // namespace zelvora
