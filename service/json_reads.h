#pragma once

#include <json11.hpp>

// Reads of configuration values that never step outside the range of the target type:
// a number too large for it is clamped to its largest value, never converted with
// undefined behaviour.

// The integer part of a number (toward zero), clamped to the int range; 0 for a non-number.
int clampedIntValue(const json11::Json& value);

// Narrows to float, clamping to the largest finite float of the same sign; NaN stays NaN.
float clampedFloat(double value);

// A tuning value that may come as a number, a numeric text or a bool:
//   number          -> its value
//   non-empty text  -> the number its leading characters spell (0 when they spell none)
//   empty text      -> fallback
//   true / false    -> 1 / 0
//   anything else   -> fallback (null, absent, array, object)
template <typename T>
T get_default_value(const json11::Json& value, T fallback);

template <>
float get_default_value<float>(const json11::Json& value, float fallback);
