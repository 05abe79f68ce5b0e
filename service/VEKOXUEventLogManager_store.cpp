// The event-log file store and its two-stage upload.
//
// Each finished session is written, enciphered, as Documents/OXULog/<seconds>.oxulog while it
// still carries pictures to send, or ok<seconds>.oxulog when it has none (left). An upload pass
// sends the pictures of a file first, rewrites the file without them (with the pictures' file
// id) under its "ok" name, then sends the log. What keeps logs from being lost or sent twice:
//  - a file is deleted only when the service answered its log upload with "code" "SUCCESS";
//  - every write goes through a temporary file and a rename, and a document that could not be
//    written at all stays in memory and is written by the next pass;
//  - a name already taken (two saves in one second, or an "ok" name that exists) gets a
//    "-<n>" suffix, which the numeric name order still reads as the later file;
//  - a file that keeps its old name because the rename failed is uploaded from that name (it
//    carries no pictures any more, so they are not sent again);
//  - failed picture uploads are tried again by later passes, kMaxPictureUploadAttempts in all;
//  - the folder keeps at most kMaxStoredLogFiles files, none older than
//    kMaxStoredLogAgeSeconds, and files not tried for longest get the upload slots first.
// A read failure leaves the file for a later pass; bytes that do not decipher to a JSON object
// are deleted.

#include <cmath>
#include <cstdio>

#include "common/VEKDictReads.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_compare.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"

using json11::Json;

struct VEKOXUEventLogManager::StoredLog {
  std::string stem;  // the save time in seconds, as text
  bool uploadedPrefix = false;
  std::string content;  // enciphered
};

namespace {

std::filesystem::path logFolder() { return fnd::documentsDirectory() / VEKOXUEventLogManager::kLogFolderName; }

bool hasSuffix(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool hasUploadedPrefix(const std::string& name) {
  return name.rfind(VEKOXUEventLogManager::kUploadedPicturesPrefix, 0) == 0;
}

std::string withoutUploadedPrefix(const std::string& name) {
  return hasUploadedPrefix(name)
             ? name.substr(std::char_traits<char>::length(VEKOXUEventLogManager::kUploadedPicturesPrefix))
             : name;
}

// The save time in seconds that a file name starts with (after "ok"), if any.
std::optional<double> savedSecondsOfName(const std::string& name) {
  const std::string rest = withoutUploadedPrefix(name);
  std::size_t digits = 0;
  while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])) != 0) {
    ++digits;
  }
  if (digits == 0 || digits > 15) {
    return std::nullopt;
  }
  return std::stod(rest.substr(0, digits));
}

// Newest first by the numeric order of the names without "ok"; the whole name breaks ties, so
// this is a strict weak (indeed total) order.
bool newerName(const std::string& a, const std::string& b) {
  const int order = fnd::compareNumerically(withoutUploadedPrefix(a), withoutUploadedPrefix(b));
  if (order != 0) {
    return order > 0;
  }
  return a < b;
}

std::string secondsStem() {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", fnd::absoluteTime() + fnd::kAbsoluteTimeIntervalSince1970);
  return text;
}

std::optional<std::string> encipheredDocument(const Json& document) {
  return VEKEncryptUtil::encryptData(document.dump(), VEKOXUEventLogManager::simulatorUDID());
}

bool isDirectory(const std::filesystem::path& path) {
  bool directory = false;
  return fnd::FileManager::defaultManager()->fileExists(path, &directory) && directory;
}

Json without(const Json& object, std::initializer_list<const char*> keys) {
  Json::object copy = object.object_items();
  for (const char* key : keys) {
    copy.erase(key);
  }
  return copy;
}

bool answeredSuccess(const std::optional<Json>& answer) { return answer && (*answer)["code"] == Json("SUCCESS"); }

}  // namespace

// ---- class methods -----------------------------------------------------------------------

void VEKOXUEventLogManager::saveEventLogToFileAndUpload(const std::optional<std::string>& logId) {
  if (!logId) {
    return;
  }
  const auto manager = shared();
  manager->queue_->async([manager, logId = *logId] { manager->saveOnQueue(logId); });
  uploadLogIfNeeded();
}

void VEKOXUEventLogManager::uploadLogIfNeeded() {
  const auto manager = shared();
  manager->queue_->async([manager] { manager->uploadPassOnQueue(); });
}

void VEKOXUEventLogManager::processLogFile(const std::string& fileName, const std::filesystem::path& dirPath) {
  shared()->processOnQueue(fileName, dirPath);
}

std::optional<std::string> VEKOXUEventLogManager::saveDictToFile(const std::string& fileName,
                                                                 const std::filesystem::path& originFilePath,
                                                                 const std::filesystem::path& dirPath,
                                                                 const Json& dict) {
  return shared()->rewriteOnQueue(fileName, originFilePath, dirPath, dict);
}

// ---- save --------------------------------------------------------------------------------

void VEKOXUEventLogManager::saveOnQueue(const std::string& logId) {
  const auto found = logContainer_.find(logId);
  if (found == logContainer_.end()) {
    return;
  }
  const std::shared_ptr<VEKOXUEventLog> log = found->second;
  logContainer_.erase(found);

  log->addGeneralInfo();
  bool uploadedPrefix = true;
  if (VEKTrelisInternalConfig::shareConfig()->uploadSwitch() == 1) {
    auto lists = log->createModelAndImgLogList();
    log->mutableDetail()["modelLogs"] = std::move(lists[0]);
    if (!lists[1].empty()) {
      log->eventMap()["pictures"] = std::move(lists[1]);
      uploadedPrefix = false;
    }
  }
  log->eventMap()["mobileInfo"] = log->mobileInfo();
  log->eventMap()["detail"] = log->detail();

  auto content = VEKEncryptUtil::encryptData(Json(log->eventMap()).dump(), log->deId());
  if (!content) {
    fnd::log("Event log %s not saved: no key to encipher it", logId.c_str());
    return;
  }
  auto stored = std::make_shared<StoredLog>(StoredLog{secondsStem(), uploadedPrefix, std::move(*content)});
  if (!writeStoredLog(*stored)) {
    // Kept until a later pass can write it, within the folder's own bound.
    unwrittenLogs_.push_back(std::move(stored));
    if (unwrittenLogs_.size() > kMaxStoredLogFiles) {
      unwrittenLogs_.erase(unwrittenLogs_.begin());
    }
  }
}

bool VEKOXUEventLogManager::writeStoredLog(const StoredLog& log) {
  const auto files = fnd::FileManager::defaultManager();
  const std::filesystem::path folder = logFolder();
  if (!isDirectory(folder)) {
    std::error_code error;
    if (!files->createDirectory(folder, true, &error)) {
      fnd::log("Event-log folder not created: %s", error.message().c_str());
      return false;
    }
  }
  const std::string name = freeFileName(folder, log.stem, log.uploadedPrefix);
  std::error_code error;
  if (!files->writeAtomically(folder / name, log.content, &error)) {
    fnd::log("Event log %s not written: %s", name.c_str(), error.message().c_str());
    return false;
  }
  return true;
}

void VEKOXUEventLogManager::flushUnwrittenLogs() {
  while (!unwrittenLogs_.empty() && writeStoredLog(*unwrittenLogs_.front())) {
    unwrittenLogs_.erase(unwrittenLogs_.begin());
  }
}

// A name under which nothing is stored or in flight, with or without "ok": stem, then stem-1,
// stem-2... so neither two saves in one second nor a later rename ever meet an existing file.
std::string VEKOXUEventLogManager::freeFileName(const std::filesystem::path& dirPath, const std::string& stem,
                                                bool uploadedPrefix) const {
  const auto files = fnd::FileManager::defaultManager();
  const std::string prefix = uploadedPrefix ? kUploadedPicturesPrefix : "";
  const auto taken = [&](const std::string& name) {
    return files->fileExists(dirPath / name) || logsInProcess_.count(name) != 0;
  };
  for (unsigned suffix = 0;; ++suffix) {
    const std::string candidate = suffix == 0 ? stem : stem + "-" + std::to_string(suffix);
    const std::string plain = candidate + kLogFileExtension;
    const std::string uploaded = kUploadedPicturesPrefix + plain;
    if (!taken(plain) && !taken(uploaded)) {
      return prefix + plain;
    }
  }
}

// ---- upload pass -------------------------------------------------------------------------

void VEKOXUEventLogManager::uploadPassOnQueue() {
  flushUnwrittenLogs();
  if (logsInProcess_.size() >= kMaxFilesInFlight) {
    return;
  }
  const std::size_t slots = kMaxFilesInFlight - logsInProcess_.size();
  const std::filesystem::path folder = logFolder();
  if (!isDirectory(folder)) {
    return;
  }
  std::vector<std::string> names =
      fnd::FileManager::defaultManager()->contentsOfDirectory(folder).value_or(std::vector<std::string>{});
  std::erase_if(names, [](const std::string& name) { return !hasSuffix(name, kLogFileExtension); });
  trimFolder(folder, names);

  std::map<std::string, std::uint64_t> stillThere;
  for (const auto& name : names) {
    if (const auto tried = lastTriedPass_.find(name); tried != lastTriedPass_.end()) {
      stillThere.insert(*tried);
    }
  }
  lastTriedPass_ = std::move(stillThere);
  std::erase_if(names, [this](const std::string& name) { return logsInProcess_.count(name) != 0; });

  const auto triedAt = [this](const std::string& name) {
    const auto found = lastTriedPass_.find(name);
    return found == lastTriedPass_.end() ? std::uint64_t{0} : found->second;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::uint64_t triedA = triedAt(a);
    const std::uint64_t triedB = triedAt(b);
    if (triedA != triedB) {
      return triedA < triedB;
    }
    return newerName(a, b);
  });

  ++passNumber_;
  const std::size_t count = std::min(names.size(), slots);
  for (std::size_t i = 0; i < count; ++i) {
    lastTriedPass_[names[i]] = passNumber_;
    processOnQueue(names[i], folder);
  }
}

// Keeps the folder within its bounds: files saved too long ago go, then the oldest beyond the
// count. Files in flight are left alone.
void VEKOXUEventLogManager::trimFolder(const std::filesystem::path& dirPath, std::vector<std::string>& names) {
  const auto files = fnd::FileManager::defaultManager();
  const double now = fnd::absoluteTime() + fnd::kAbsoluteTimeIntervalSince1970;
  std::sort(names.begin(), names.end(), newerName);
  std::vector<std::string> kept;
  for (const auto& name : names) {
    const auto saved = savedSecondsOfName(name);
    const bool tooOld = saved && now - *saved > kMaxStoredLogAgeSeconds;
    const bool beyondCount = kept.size() >= kMaxStoredLogFiles;
    if ((tooOld || beyondCount) && logsInProcess_.count(name) == 0 && files->removeItem(dirPath / name)) {
      fnd::log("Event log %s dropped: the folder keeps %zu files of at most %.0f days", name.c_str(),
               kMaxStoredLogFiles, kMaxStoredLogAgeSeconds / 86400.0);
      continue;
    }
    kept.push_back(name);
  }
  names = std::move(kept);
}

// ---- one file ----------------------------------------------------------------------------

void VEKOXUEventLogManager::processOnQueue(const std::string& fileName, const std::filesystem::path& dirPath) {
  const auto files = fnd::FileManager::defaultManager();
  const std::filesystem::path path = dirPath / fileName;
  const std::optional<std::string> content = files->contentsOfFile(path);
  if (!content) {
    return;  // not readable now; a later pass tries again
  }
  const auto text = VEKEncryptUtil::decryptData(content, simulatorUDID());
  std::string error;
  const Json document = text ? Json::parse(*text, error) : Json();
  if (!document.is_object()) {
    fnd::log("Event log %s deleted: it does not decipher to a log", fileName.c_str());
    files->removeItem(path);
    return;
  }
  const Json& pictures = document["pictures"];
  const bool hasPictures = pictures.is_array() && !pictures.array_items().empty();
  if (hasPictures && !hasUploadedPrefix(fileName)) {
    uploadPicturesOnQueue(fileName, dirPath, document);
    return;
  }
  if (!hasUploadedPrefix(fileName) && !document["detail"].is_object()) {
    // Neither pictures to send nor a log body: nothing in it can go up.
    fnd::log("Event log %s deleted: nothing to upload", fileName.c_str());
    files->removeItem(path);
    return;
  }
  uploadLogOnQueue(fileName, dirPath, document);
}

void VEKOXUEventLogManager::uploadPicturesOnQueue(const std::string& fileName, const std::filesystem::path& dirPath,
                                                  Json document) {
  mark(fileName);
  const Json pictures = document["pictures"];
  auto self = shared_from_this();
  VEKOXUNetworkClient::shared()->asyncUploadImgs(
      pictures, queue_, [self, fileName, dirPath, document = std::move(document)](std::optional<std::string> fileId) {
        self->unmark(fileName);
        const auto files = fnd::FileManager::defaultManager();
        const std::filesystem::path path = dirPath / fileName;
        if (!document["detail"].is_object()) {
          files->removeItem(path);
          return;
        }
        const long attempts = static_cast<long>(vekDoubleValue(document[kPictureAttemptsKey])) + 1;
        if (!fileId && attempts < kMaxPictureUploadAttempts) {
          Json::object counted = document.object_items();
          counted[kPictureAttemptsKey] = Json(static_cast<double>(attempts));
          if (const auto content = encipheredDocument(counted)) {
            files->writeAtomically(path, *content);
          }
          return;  // pictures and log wait for a later pass
        }
        if (!fileId) {
          fnd::log("Event log %s: pictures dropped after %ld failed uploads", fileName.c_str(), attempts);
        }
        Json::object detail = document["detail"].object_items();
        if (fileId) {
          detail["picture_file_id"] = *fileId;
        }
        Json::object rewritten = without(document, {"pictures", kPictureAttemptsKey}).object_items();
        rewritten["detail"] = detail;
        const Json logDocument(rewritten);
        if (const auto holder = self->rewriteOnQueue(fileName, path, dirPath, logDocument)) {
          self->uploadLogOnQueue(*holder, dirPath, logDocument);
        } else {
          // The file still holds the pictures; the log goes up from memory and, once it is
          // accepted, takes the file with it. Should it fail, the next pass starts again.
          self->uploadLogOnQueue(fileName, dirPath, logDocument);
        }
      });
}

void VEKOXUEventLogManager::uploadLogOnQueue(const std::string& fileName, const std::filesystem::path& dirPath,
                                             Json document) {
  mark(fileName);
  auto self = shared_from_this();
  VEKOXUNetworkClient::shared()->asyncUploadLogAnswer(
      without(document, {kPictureAttemptsKey}), queue_, [self, fileName, dirPath](std::optional<Json> answer) {
        self->unmark(fileName);
        if (answeredSuccess(answer)) {
          fnd::FileManager::defaultManager()->removeItem(dirPath / fileName);
        }
      });
}

std::optional<std::string> VEKOXUEventLogManager::rewriteOnQueue(const std::string& fileName,
                                                                 const std::filesystem::path& originFilePath,
                                                                 const std::filesystem::path& dirPath,
                                                                 const Json& dict) {
  const auto files = fnd::FileManager::defaultManager();
  const auto content = encipheredDocument(dict);
  if (!content || !files->writeAtomically(originFilePath, *content)) {
    return std::nullopt;
  }
  if (hasUploadedPrefix(fileName)) {
    return fileName;
  }
  std::string stem = fileName.substr(0, fileName.size() - std::char_traits<char>::length(kLogFileExtension));
  // Names that already carry a suffix keep it; freeFileName adds another only when needed.
  const std::string uploadedName = kUploadedPicturesPrefix + fileName;
  const std::string target = files->fileExists(dirPath / uploadedName) || logsInProcess_.count(uploadedName) != 0
                                 ? freeFileName(dirPath, stem, true)
                                 : uploadedName;
  if (files->moveItem(originFilePath, dirPath / target)) {
    return target;
  }
  return fileName;  // the rewritten document stays, without pictures, under its old name
}

void VEKOXUEventLogManager::mark(const std::string& fileName) { logsInProcess_[fileName] = "1"; }

void VEKOXUEventLogManager::unmark(const std::string& fileName) { logsInProcess_.erase(fileName); }
