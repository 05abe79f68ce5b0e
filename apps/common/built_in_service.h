#pragma once

// The service documents the hosts hand the component when no real service is named: addresses
// under a reserved name that resolves nowhere (on premise nothing is sent) and the service's usual
// camera tuning, which the shipped networks work with.

#include <string>

namespace apps {

// The configuration document and the item-parameter document (JSON texts).
std::string builtInConfigDocument();
std::string builtInItemParam();

}  // namespace apps
