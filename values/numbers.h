// Number primitives. Integers are 32-bit and wrap as 32-bit values do;
// a Real becomes an Integer only through truncate_real.
#ifndef ZELVORA_VALUES_NUMBERS_H_
#define ZELVORA_VALUES_NUMBERS_H_

#include "values/value_types.h"

namespace zelvora {

// a - b * q with q = a / b truncated toward zero; the sign of `a`.
Real real_remainder(Real a, Real b);

// Bitwise AND of the 32 bits.
Integer and_bits(Integer a, Integer b);

// `value` shifted left by the low 5 bits of `n`, within 32 bits.
Integer shift_bits_left(Integer value, Integer n);

// `value` shifted right by the low 5 bits of `n`, copying the sign bit.
Integer shift_bits_right(Integer value, Integer n);

// The low 8 bits of `value` (0 to 255).
Integer low_byte(Integer value);

// `x` with its fraction cut off toward zero. Values beyond the 32-bit range
// saturate at its ends and NaN gives 0, so no Real can make an Integer
// undefined.
Integer truncate_real(Real x);

}  // namespace zelvora

#endif  // ZELVORA_VALUES_NUMBERS_H_
