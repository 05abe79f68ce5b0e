#pragma once

#include <json11.hpp>

// Reads of dictionary members the way the component's callers expect them: a missing member, or one
// of a kind that has no such value, reads as NO / 0 instead of failing.
inline bool vekBoolValue(const json11::Json& value) {
  if (value.is_bool()) {
    return value.bool_value();
  }
  if (value.is_number()) {
    return value.number_value() != 0.0;
  }
  return false;
}

inline double vekDoubleValue(const json11::Json& value) {
  if (value.is_number()) {
    return value.number_value();
  }
  if (value.is_bool()) {
    return value.bool_value() ? 1.0 : 0.0;
  }
  return 0.0;
}

inline float vekFloatValue(const json11::Json& value) { return static_cast<float>(vekDoubleValue(value)); }

// Text members only; anything else reads as absent.
inline const std::string* vekStringMember(const json11::Json& object, const std::string& key) {
  const auto& member = object[key];
  return member.is_string() ? &member.string_value() : nullptr;
}
