/*
 * Parses a service reply into a JSON object, rejecting empty or malformed text, non-objects, and
 * any present "code" that is not a string.
 */
#include "service/service_answer.h"

std::optional<json11::Json> parseServiceAnswer(const std::string& text) {
  if (text.empty()) {
    return std::nullopt;
  }
  std::string error;
  json11::Json answer = json11::Json::parse(text, error);
  if (!error.empty() || !answer.is_object()) {
    return std::nullopt;
  }
  const json11::Json& code = answer["code"];
  if (!code.is_null() && !code.is_string()) {
    return std::nullopt;
  }
  return answer;
}
