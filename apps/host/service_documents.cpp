/*
 * Reads a service document file under a size cap, checks that it parses as a JSON object, and
 * returns the file's text as it was read, not the parsed value.
 */
#include "apps/host/service_documents.h"

#include <json11.hpp>

#include "platform/foundation/bounded_read.h"

namespace host {

std::optional<std::string> readJsonObjectFile(const std::filesystem::path& path, std::string* error) {
  // The reason is written only when the caller passed an error pointer; the result is nullopt
  // either way.
  const auto fail = [&](std::string reason) -> std::optional<std::string> {
    if (error) *error = std::move(reason);
    return std::nullopt;
  };
  const fnd::BoundedRead read = fnd::readRegularFile(path, kMaxDocumentBytes);
  if (!read) return fail(path.string() + " " + read.failure);
  std::string parseError;
  const auto document = json11::Json::parse(*read.bytes, parseError);
  if (!parseError.empty()) return fail(path.string() + " is not JSON: " + parseError);
  if (!document.is_object()) return fail(path.string() + " is not a JSON object");
  // The file's own bytes are returned, so their spacing and key order reach the component
  // unchanged.
  return *read.bytes;
}

}  // namespace host
