/*
 * Converts JSON tuning values to int and float without an out-of-range conversion: values past a
 * limit are pinned to it before the cast.
 */
#include "service/json_reads.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>

int clampedIntValue(const json11::Json& value) {
  if (!value.is_number()) {
    return 0;
  }
  const double number = value.number_value();
  if (std::isnan(number)) {
    return 0;
  }
  // Both limits are exact in double; 3e9 gives INT_MAX, while 2.9 and -2.9 truncate to 2 and -2.
  if (number >= static_cast<double>(INT_MAX)) {
    return INT_MAX;
  }
  if (number <= static_cast<double>(INT_MIN)) {
    return INT_MIN;
  }
  return static_cast<int>(number);
}

float clampedFloat(double value) {
  if (std::isnan(value)) {
    return static_cast<float>(value);
  }
  if (value > static_cast<double>(FLT_MAX)) {
    return FLT_MAX;
  }
  if (value < -static_cast<double>(FLT_MAX)) {
    return -FLT_MAX;
  }
  return static_cast<float>(value);
}

template <>
float get_default_value<float>(const json11::Json& value, float fallback) {
  switch (value.type()) {
    case json11::Json::NUMBER:
      return clampedFloat(value.number_value());
    case json11::Json::STRING:
      // Reads like atof, but with a defined result when the text is out of range.
      return value.string_value().empty() ? fallback : clampedFloat(std::strtod(value.string_value().c_str(), nullptr));
    case json11::Json::BOOL:
      return value.bool_value() ? 1.0f : 0.0f;
    default:
      return fallback;
  }
}
