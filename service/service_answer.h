#pragma once

#include <json11.hpp>

#include <optional>
#include <string>

// The service's answer as a dictionary, or nothing when there is no usable answer: empty
// text, text that is not JSON, JSON that is not an object, or a "code" that is not text.
std::optional<json11::Json> parseServiceAnswer(const std::string& text);
