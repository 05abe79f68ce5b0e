#pragma once

#include <string>

namespace fnd {

// What the host tells about the application and the device. The device fields default to what
// the system reports (uname); the application fields to neutral values until the host sets them.
struct AppInfo {
  std::string bundleIdentifier;
  std::string name;
  std::string version;        // the short version text, e.g. "1.2.2"
  std::string build;          // the build number text
  std::string deviceModel;    // machine identifier, e.g. "x86_64"
  std::string deviceName;     // the host name
  std::string systemName;     // e.g. "Linux"
  std::string systemVersion;  // e.g. the kernel release
};

// The system's defaults for the device fields and placeholders for the application fields.
AppInfo defaultAppInfo();
// The current information (a copy; safe from any thread).
AppInfo appInfo();
void setAppInfo(AppInfo info);

}  // namespace fnd
