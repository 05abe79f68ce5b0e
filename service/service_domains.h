#pragma once

#include <string_view>

// Host names of the document-checking service. A "hostPrefix" extra setting moves the
// endpoints from the primary to the alternate deployment.
inline constexpr std::string_view kPrimaryServiceDomain = "oxu.torvane.ai";
inline constexpr std::string_view kAlternateServiceDomain = "oxu-intl.torvane.ai";
