#pragma once

#include <string>

namespace fnd {

// A new random (version 4) UUID in the platform's text form: 36 characters, upper-case hex,
// hyphens after the 8th, 12th, 16th and 20th digit.
std::string makeUUIDString();

}  // namespace fnd
