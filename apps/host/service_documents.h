#pragma once

// The two service configuration documents the main job hands to the component: read from the
// files the user names, or the built-in ones (apps/common/built_in_service.h).

#include <filesystem>
#include <optional>
#include <string>

namespace host {

struct ServiceDocuments {
  std::string configDocument;
  std::string itemParam;
};

// A document's text from a file, once it is known to hold a JSON object; nullopt with one line
// saying why ("cannot read ...", "... is not JSON: ...") otherwise.
std::optional<std::string> readJsonObjectFile(const std::filesystem::path& path, std::string* error);

}  // namespace host
