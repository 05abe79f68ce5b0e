#pragma once

// A failure as the platform hands it to callers: a domain that says whose failure it is, a code
// within that domain, and a dictionary of further facts.

#include <json11.hpp>

#include <memory>
#include <string>

namespace fnd {

struct Error {
  std::string domain;
  long code = 0;
  json11::Json userInfo = json11::Json::object{};
};

using ErrorPtr = std::shared_ptr<const Error>;

}  // namespace fnd
