#include "service/service_answer.h"

#include "common/VEKDictReads.h"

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

std::optional<std::string> fileIdOfUploadAnswer(const std::string& text) {
  const auto parsed = parseServiceAnswer(text);
  if (!parsed || (*parsed)["code"] != json11::Json("SUCCESS")) {
    return std::nullopt;
  }
  const std::string* id = vekStringMember((*parsed)["data"], "fileId");
  return id ? std::optional<std::string>(*id) : std::nullopt;
}
