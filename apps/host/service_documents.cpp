#include "apps/host/service_documents.h"

#include <json11.hpp>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace host {

std::optional<std::string> readJsonObjectFile(const std::filesystem::path& path, std::string* error) {
  const auto fail = [&](std::string reason) -> std::optional<std::string> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  std::error_code code;
  if (std::filesystem::is_directory(path, code)) return fail("cannot read " + path.string() + ": it is a folder");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read " + path.string() + ": " + std::strerror(errno));
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return fail("cannot read " + path.string());
  std::string parseError;
  const auto document = json11::Json::parse(content.str(), parseError);
  if (!parseError.empty()) return fail(path.string() + " is not JSON: " + parseError);
  if (!document.is_object()) return fail(path.string() + " is not a JSON object");
  return content.str();
}

}  // namespace host
