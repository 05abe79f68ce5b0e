// Stored event-log files (names and contents) into the log cipher and one pass of the log store.
//
// Input: up to five files, each a flags byte, a name and a content; flag 1 enciphers the content
// with the per-install id first, so that the fuzzer reaches the document reader too.
// Properties: deciphering never gives more bytes than it was given and undoes enciphering; a
// pass touches nothing outside the log folder, leaves files without the log extension alone,
// never adds a log file except under an "ok" name, and never leaves more logs than it found.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/user_defaults.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxFiles = 5;
constexpr const char* kExtension = ".oxulog";

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Names the platform could hold as one file in the folder.
bool usableName(const std::string& name) {
  return !name.empty() && name.size() <= 200 && name != "." && name != ".." && name.find('/') == std::string::npos &&
         name.find('\0') == std::string::npos;
}

// The store writes through temporaries of its own; leftovers of those may be cleared by a pass.
bool temporaryName(const std::string& name) { return endsWith(name, ".tmp") || endsWith(name, ".partial"); }

void writeFile(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

std::map<std::string, std::string> contentsOf(const fs::path& folder) {
  std::map<std::string, std::string> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    files[entry.path().filename().string()] =
        fnd::FileManager::defaultManager()->contentsOfFile(entry.path()).value_or("<unreadable>");
  }
  return files;
}

struct Environment {
  Environment() {
    root = fuzz::processFolder("event_log_fuzz");
    fnd::setSandboxRoot(root);
    // A fixed wall clock keeps the age limit's verdict the same on every run of an input.
    fnd::setCurrentClock(std::make_shared<fnd::ManualClock>(1.8e9 - fnd::kAbsoluteTimeIntervalSince1970));
    id = VEKOXUEventLogManager::simulatorUDID();
    // On-premise, the service client answers at once without a network. One manager and one
    // client serve every run, as in one process of the component.
    VEKOXUNetworkClient::shared()->initWithConfigDocument(json11::Json::object{{"accessKey", "k"}},
                                                          json11::Json::object{{"params", "{}"}}, true);
  }
  fs::path root;
  std::string id;
};

Environment& environment() {
  static Environment* once = new Environment;
  return *once;
}

// Waits until the pass's uploads have answered and the event queue has handled the answers.
void settle() {
  const auto uploads = VEKOXUNetworkClient::shared()->queue();
  const auto manager = VEKOXUEventLogManager::shared();
  for (int round = 0; round < 100; ++round) {
    manager->queue()->sync([] {});
    uploads->waitUntilAllOperationsAreFinished();
    bool idle = false;
    manager->queue()->sync([&] { idle = manager->logsInProcess().empty(); });
    if (idle && uploads->operationCount() == 0) return;
  }
  fuzz::check(false, "the pass settles");
}

void checkCipher(const std::string& content, const std::string& key) {
  const auto plain = VEKEncryptUtil::decryptData(content, key);
  fuzz::check(!plain || plain->size() <= content.size(), "deciphering never gives more bytes than it was given");
  fuzz::check(VEKEncryptUtil::decryptData(VEKEncryptUtil::encryptData(content, key), key) == content,
              "deciphering undoes enciphering");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fnd::LogCapture quiet;  // the store logs every file it drops
  Environment& env = environment();
  const fs::path documents = fnd::documentsDirectory();
  const fs::path folder = documents / VEKOXUEventLogManager::kLogFolderName;
  fs::remove_all(documents);
  fs::create_directories(folder);
  writeFile(documents / "beside.txt", "beside the log folder");

  fuzz::InputReader input(data, size);
  for (std::size_t i = 0; i < kMaxFiles && !input.empty(); ++i) {
    const std::uint8_t flags = input.byte();
    const std::string name = input.piece();
    std::string content = input.piece();
    checkCipher(content, env.id);
    if ((flags & 1) != 0) content = VEKEncryptUtil::encryptData(content, env.id).value_or(content);
    if (usableName(name)) writeFile(folder / name, content);
  }
  const auto before = contentsOf(folder);
  const auto beforeDocuments = contentsOf(documents);

  VEKOXUEventLogManager::uploadLogIfNeeded();
  settle();

  const auto after = contentsOf(folder);
  const auto afterDocuments = contentsOf(documents);
  fuzz::check(afterDocuments.size() == beforeDocuments.size() &&
                  afterDocuments.at("beside.txt") == beforeDocuments.at("beside.txt"),
              "nothing outside the log folder is touched");
  std::size_t logsBefore = 0;
  std::size_t logsAfter = 0;
  for (const auto& [name, content] : before) {
    if (endsWith(name, kExtension)) {
      ++logsBefore;
    } else if (!temporaryName(name)) {
      fuzz::check(after.count(name) && after.at(name) == content, "files without the log extension are left alone");
    }
  }
  for (const auto& [name, content] : after) {
    if (!endsWith(name, kExtension)) {
      fuzz::check(before.count(name), "a pass makes no other files");
      continue;
    }
    ++logsAfter;
    fuzz::check(before.count(name) || name.rfind(VEKOXUEventLogManager::kUploadedPicturesPrefix, 0) == 0,
                "a pass adds a log only under an \"ok\" name");
  }
  fuzz::check(logsAfter <= logsBefore, "a pass never leaves more logs than it found");
  return 0;
}
