/*
 * Keeps one process-wide AppInfo behind a mutex: it starts as defaultAppInfo(), with the device
 * fields read from uname, appInfo() hands out copies and setAppInfo() replaces it whole, so a
 * reader never sees a half-written record.
 */
#include "platform/foundation/app_info.h"

#include <sys/utsname.h>

#include <mutex>

namespace fnd {

namespace {

std::mutex gInfoMutex;
AppInfo& installedInfo() {
  // Allocated once and never deleted, so a call during static destruction still finds it.
  static auto* info = new AppInfo(defaultAppInfo());
  return *info;
}

}  // namespace

AppInfo defaultAppInfo() {
  AppInfo info;
  info.bundleIdentifier = "trelis.capture.host";
  info.name = "Trelis Capture Host";
  info.version = "1.0";
  info.build = "1";
  info.systemName = "Linux";
  utsname system{};
  if (uname(&system) == 0) {
    info.deviceModel = system.machine;
    info.deviceName = system.nodename;
    info.systemVersion = system.release;
  }
  return info;
}

AppInfo appInfo() {
  std::lock_guard lock(gInfoMutex);
  return installedInfo();
}

void setAppInfo(AppInfo info) {
  std::lock_guard lock(gInfoMutex);
  installedInfo() = std::move(info);
}

}  // namespace fnd
