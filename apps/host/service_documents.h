#pragma once

// The two service configuration documents the main job hands to the component: read from the
// files the user names, or the built-in ones (apps/common/built_in_service.h).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace host {

struct ServiceDocuments {
  std::string configDocument;
  std::string itemParam;
};

// Service documents are a few kilobytes; a file past this is not one.
constexpr std::size_t kMaxDocumentBytes = 1024 * 1024;

// A document's text from a file (a regular file of at most kMaxDocumentBytes), once it is known
// to hold a JSON object; nullopt with one line saying why ("... does not exist", "... is not a
// regular file", "... is larger than 1 MB", "... is not JSON: ...") otherwise.
std::optional<std::string> readJsonObjectFile(const std::filesystem::path& path, std::string* error);

}  // namespace host
