// The event-log file store and its two-stage upload.
//
// Each finished session is written, enciphered, as Documents/OXULog/<seconds>.oxulog while it
// still carries pictures to send, or ok<seconds>.oxulog when it has none (left). An upload pass
// sends the pictures of a file first, rewrites the file without them (with the pictures' file
// id) under its "ok" name, then sends the log. What keeps logs from being lost or sent twice:
//  - a file is deleted only when the service answered its log upload with "code" "SUCCESS";
//  - every write goes through a temporary file and a rename, and a document that could not be
//    written at all stays in memory and is written by the next pass;
//  - files are enciphered and deciphered only under a per-install id that user defaults hold:
//    while it cannot be read or written, saves wait in memory and passes touch no file;
//  - a new file, or a rename, never replaces an existing file: a name already taken (two saves
//    in one second, or an "ok" name that exists) gets a "-<n>" suffix, and the name order reads
//    "<s>-<n>" as saved after "<s>" and before "<s>-<n+1>";
//  - a file that keeps its old name because the rename failed is uploaded from that name (it
//    carries no pictures any more, so they are not sent again);
//  - picture uploads that got no answer are tried again by later passes,
//    kMaxPictureUploadAttempts in all; an answer without a file id (a refusal, or the canned
//    on-premise answer) is final, and the log goes up without the pictures;
//  - the folder keeps at most kMaxStoredLogFiles files, none older than
//    kMaxStoredLogAgeSeconds, and files not tried for longest get the upload slots first;
//  - temporaries that a crash left between a write and its rename are removed once they are
//    older than kLeftoverTemporaryAgeSeconds.
// A read failure leaves the file for a later pass; bytes that do not decipher to a JSON object
// are deleted.

#include <cmath>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <system_error>
#include <vector>

#include "common/VEKDictReads.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/file_manager.h"
#include "platform/foundation/log.h"
#include "platform/foundation/sandbox.h"
#include "platform/foundation/string_compare.h"
#include "platform/foundation/thread_annotations.h"
#include "service/VEKEncryptUtil.h"
#include "service/VEKOXUEventLogManager.h"
#include "service/VEKOXUNetworkClient.h"

using json11::Json;

struct VEKOXUEventLogManager::StoredLog {
  std::string stem;  // the save time in seconds, as text
  bool uploadedPrefix = false;
  Json document;  // enciphered when written, under the per-install id of that moment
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

// The save time and same-second suffixes of a log name: "ok1767225600-2.oxulog" gives
// {1767225600, 2}; nullopt for a name the store does not write.
std::optional<std::vector<std::uint64_t>> orderKeyOfName(const std::string& name) {
  const std::string extension = VEKOXUEventLogManager::kLogFileExtension;
  const std::string rest = withoutUploadedPrefix(name);
  if (!hasSuffix(rest, extension)) {
    return std::nullopt;
  }
  std::vector<std::uint64_t> key;
  std::size_t at = 0;
  const std::size_t end = rest.size() - extension.size();
  while (true) {
    std::size_t digits = 0;
    while (at + digits < end && std::isdigit(static_cast<unsigned char>(rest[at + digits])) != 0) {
      ++digits;
    }
    if (digits == 0 || digits > 18) {
      return std::nullopt;
    }
    key.push_back(std::stoull(rest.substr(at, digits)));
    at += digits;
    if (at == end) {
      return key;
    }
    if (rest[at] != '-') {
      return std::nullopt;
    }
    ++at;
  }
}

// The save time in seconds that a log name starts with (after "ok"), if any.
std::optional<double> savedSecondsOfName(const std::string& name) {
  const auto key = orderKeyOfName(name);
  return key ? std::optional<double>(static_cast<double>(key->front())) : std::nullopt;
}

// Newest first: by save time, then by same-second suffix (none, -1, -2... in saving order); a
// rename's further suffix ("<s>-1-1") stays beside its file. Names the store does not write come
// last, in numeric order. The whole name breaks ties, so this is a total order.
bool newerName(const std::string& a, const std::string& b) {
  const auto keyA = orderKeyOfName(a);
  const auto keyB = orderKeyOfName(b);
  if (keyA && keyB && *keyA != *keyB) {
    return *keyA > *keyB;
  }
  if (keyA.has_value() != keyB.has_value()) {
    return keyA.has_value();
  }
  if (!keyA) {
    if (const int order = fnd::compareNumerically(withoutUploadedPrefix(a), withoutUploadedPrefix(b)); order != 0) {
      return order > 0;
    }
  }
  return a < b;
}

std::string secondsStem() {
  char text[32];
  std::snprintf(text, sizeof text, "%.0f", fnd::absoluteTime() + fnd::kAbsoluteTimeIntervalSince1970);
  return text;
}

// Enciphered under the stored per-install id; nullopt while there is none.
std::optional<std::string> encipheredDocument(const Json& document) {
  const auto key = VEKOXUEventLogManager::storedDeviceId();
  return key ? VEKEncryptUtil::encryptData(document.dump(), *key) : std::nullopt;
}

// Attempts made so far, as the document counts them. A count outside 0..limit (a damaged or
// hand-made file) reads as the limit, so its pictures are not tried again.
long pictureAttemptsOf(const Json& document) {
  const Json& stored = document[VEKOXUEventLogManager::kPictureAttemptsKey];
  if (stored.is_null()) {
    return 0;
  }
  const double count = vekDoubleValue(stored);
  constexpr long limit = VEKOXUEventLogManager::kMaxPictureUploadAttempts;
  return count >= 0 && count <= static_cast<double>(limit) ? static_cast<long>(count) : limit;
}

// The log name of a temporary that a write into the folder keeps beside it while it runs,
// ".<log name>.<unique part>.tmp"; nullopt for other names.
std::optional<std::string> logNameOfTemporary(const std::string& name) {
  const std::string extension = VEKOXUEventLogManager::kLogFileExtension;
  const std::size_t end = name.find(extension + ".");
  if (name.size() < 2 || name[0] != '.' || !hasSuffix(name, ".tmp") || end == std::string::npos) {
    return std::nullopt;
  }
  return name.substr(1, end + extension.size() - 1);
}

fnd::Mutex transportMutex;
std::optional<VEKOXUEventLogManager::UploadTransport> transportForTesting GUARDED_BY(transportMutex);

VEKOXUEventLogManager::UploadTransport uploadTransport() {
  fnd::MutexLock lock(transportMutex);
  if (transportForTesting) {
    return *transportForTesting;
  }
  return {[](const Json& pictures, const std::shared_ptr<fnd::DispatchQueue>& queue,
             VEKOXUEventLogManager::UploadCompletion done) {
            VEKOXUNetworkClient::shared()->asyncUploadImgsAnswer(pictures, queue, std::move(done));
          },
          [](const Json& log, const std::shared_ptr<fnd::DispatchQueue>& queue,
             VEKOXUEventLogManager::UploadCompletion done) {
            VEKOXUNetworkClient::shared()->asyncUploadLogAnswer(log, queue, std::move(done));
          }};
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

void VEKOXUEventLogManager::setUploadTransportForTesting(std::optional<UploadTransport> transport) {
  fnd::MutexLock lock(transportMutex);
  transportForTesting = std::move(transport);
}

std::vector<Json> VEKOXUEventLogManager::unwrittenDocuments() const {
  std::vector<Json> documents;
  for (const auto& log : unwrittenLogs_) {
    documents.push_back(log->document);
  }
  return documents;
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

  auto stored = std::make_shared<StoredLog>(StoredLog{secondsStem(), uploadedPrefix, Json(log->eventMap())});
  if (!writeStoredLog(*stored)) {
    // Kept until a later pass can write it, within the folder's own bound.
    unwrittenLogs_.push_back(std::move(stored));
    if (unwrittenLogs_.size() > kMaxStoredLogFiles) {
      unwrittenLogs_.erase(unwrittenLogs_.begin());
    }
  }
}

bool VEKOXUEventLogManager::writeStoredLog(const StoredLog& log) {
  const auto key = storedDeviceId();
  if (!key) {
    fnd::log("Event log not written yet: the per-install id is not stored");
    return false;
  }
  // The record took its id when the session began, perhaps before one could be stored.
  Json::object document = log.document.object_items();
  Json::object mobileInfo = document["mobileInfo"].object_items();
  mobileInfo["deviceId"] = *key;
  document["mobileInfo"] = mobileInfo;
  const auto content = VEKEncryptUtil::encryptData(Json(document).dump(), *key);
  if (!content) {
    return false;
  }
  const auto files = fnd::FileManager::defaultManager();
  const std::filesystem::path folder = logFolder();
  if (!isDirectory(folder)) {
    std::error_code error;
    if (!files->createDirectory(folder, true, &error)) {
      fnd::log("Event-log folder not created: %s", error.message().c_str());
      return false;
    }
  }
  const auto name = placeUnderFreeName(folder, log.stem, log.uploadedPrefix, std::string(),
                                       [&](const std::filesystem::path& path, std::error_code* error) {
                                         return files->createAtomically(path, *content, error);
                                       });
  return name.has_value();
}

void VEKOXUEventLogManager::flushUnwrittenLogs() {
  while (!unwrittenLogs_.empty() && writeStoredLog(*unwrittenLogs_.front())) {
    unwrittenLogs_.erase(unwrittenLogs_.begin());
  }
}

// Names are looked at first (neither the plain nor the "ok" form stored or in flight, so a later
// rename finds its name free too), but only the operation's own refusal to replace is trusted:
// a look that failed says "absent".
std::optional<std::string> VEKOXUEventLogManager::placeUnderFreeName(
    const std::filesystem::path& dirPath, const std::string& stem, bool uploadedPrefix, const std::string& ownName,
    const std::function<bool(const std::filesystem::path&, std::error_code*)>& place) const {
  constexpr unsigned kMaxSuffix = 1000;
  const auto files = fnd::FileManager::defaultManager();
  const std::string prefix = uploadedPrefix ? kUploadedPicturesPrefix : "";
  const auto taken = [&](const std::string& name) {
    return name != ownName && (files->fileExists(dirPath / name) || logsInProcess_.count(name) != 0);
  };
  for (unsigned suffix = 0; suffix <= kMaxSuffix; ++suffix) {
    const std::string candidate = suffix == 0 ? stem : stem + "-" + std::to_string(suffix);
    const std::string plain = candidate + kLogFileExtension;
    const std::string uploaded = kUploadedPicturesPrefix + plain;
    if (taken(plain) || taken(uploaded)) {
      continue;
    }
    std::error_code error;
    if (place(dirPath / (prefix + plain), &error)) {
      return prefix + plain;
    }
    if (error != std::errc::file_exists) {
      fnd::log("Event log %s not placed: %s", (prefix + plain).c_str(), error.message().c_str());
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// ---- upload pass -------------------------------------------------------------------------

void VEKOXUEventLogManager::uploadPassOnQueue() {
  flushUnwrittenLogs();
  if (logsInProcess_.size() >= kMaxFilesInFlight) {
    return;
  }
  const std::size_t slots = kMaxFilesInFlight - logsInProcess_.size();
  if (!storedDeviceId()) {
    return;  // the files may be enciphered under the id that cannot be read now: leave them
  }
  const std::filesystem::path folder = logFolder();
  if (!isDirectory(folder)) {
    return;
  }
  std::vector<std::string> names =
      fnd::FileManager::defaultManager()->contentsOfDirectory(folder).value_or(std::vector<std::string>{});
  removeLeftoverTemporaries(folder, names);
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

// Writes run on the event queue from start to end, so a temporary seen here is one that a crash
// left; the age, read from the log name it carries, spares one that is still being written.
void VEKOXUEventLogManager::removeLeftoverTemporaries(const std::filesystem::path& dirPath,
                                                      const std::vector<std::string>& names) const {
  const auto files = fnd::FileManager::defaultManager();
  const double now = fnd::absoluteTime() + fnd::kAbsoluteTimeIntervalSince1970;
  for (const auto& name : names) {
    const auto logName = logNameOfTemporary(name);
    const auto saved = logName ? savedSecondsOfName(*logName) : std::nullopt;
    if (saved && now - *saved > kLeftoverTemporaryAgeSeconds && files->removeItem(dirPath / name)) {
      fnd::log("Event-log temporary %s removed: left by an interrupted write", name.c_str());
    }
  }
}

// ---- one file ----------------------------------------------------------------------------

void VEKOXUEventLogManager::processOnQueue(const std::string& fileName, const std::filesystem::path& dirPath) {
  const auto files = fnd::FileManager::defaultManager();
  const std::filesystem::path path = dirPath / fileName;
  const std::optional<std::string> content = files->contentsOfFile(path);
  if (!content) {
    return;  // not readable now; a later pass tries again
  }
  const auto key = storedDeviceId();
  if (!key) {
    return;  // deciphered under another id it would look unusable and be deleted
  }
  const auto text = VEKEncryptUtil::decryptData(content, *key);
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
  uploadTransport().uploadPictures(
      pictures, queue_, [self, fileName, dirPath, document = std::move(document)](std::optional<Json> answer) {
        self->unmark(fileName);
        const auto files = fnd::FileManager::defaultManager();
        const std::filesystem::path path = dirPath / fileName;
        if (!document["detail"].is_object()) {
          files->removeItem(path);
          return;
        }
        const std::optional<std::string> fileId = VEKOXUNetworkClient::uploadedFileId(answer);
        const long attempts = pictureAttemptsOf(document) + 1;
        // Only a transfer that got no answer is worth another try; an answer is final.
        if (!answer && attempts < kMaxPictureUploadAttempts) {
          Json::object counted = document.object_items();
          counted[kPictureAttemptsKey] = Json(static_cast<double>(attempts));
          if (const auto content = encipheredDocument(counted)) {
            files->writeAtomically(path, *content);
          }
          return;  // pictures and log wait for a later pass
        }
        if (!fileId) {
          fnd::log("Event log %s: pictures dropped (%s)", fileName.c_str(),
                   answer ? "the service filed them under no id" : "no answer to the last allowed upload");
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
  uploadTransport().uploadLog(without(document, {kPictureAttemptsKey}), queue_,
                              [self, fileName, dirPath](std::optional<Json> answer) {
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
  const std::string stem = fileName.substr(0, fileName.size() - std::char_traits<char>::length(kLogFileExtension));
  const auto moved = placeUnderFreeName(dirPath, stem, true, fileName,
                                        [&](const std::filesystem::path& target, std::error_code* error) {
                                          return files->moveItem(originFilePath, target, error);
                                        });
  return moved.value_or(fileName);  // when the move failed, the document stays, without pictures, under its old name
}

void VEKOXUEventLogManager::mark(const std::string& fileName) { logsInProcess_[fileName] = "1"; }

void VEKOXUEventLogManager::unmark(const std::string& fileName) { logsInProcess_.erase(fileName); }
