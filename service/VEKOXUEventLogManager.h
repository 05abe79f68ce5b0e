#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <json11.hpp>

#include "common/VEKOXUModelResult.h"
#include "platform/graphics/image.h"
#include "service/VEKOXUEventLog.h"
#include "service/VEKOXUEventLogFrames.h"

namespace fnd {
class DispatchQueue;
}
class VEKTrelisResult;

// Owner of every session's event log. Records live under their log id from the session's start
// until the save; every change to them runs on one serial queue ("ai.torvane.oxu.evt") in call
// order, so capture code may log from any thread without locks. Finished records are written
// enciphered to Documents/OXULog and uploaded, pictures first (see VEKOXUEventLogManager_store.cpp).
class VEKOXUEventLogManager : public std::enable_shared_from_this<VEKOXUEventLogManager> {
 public:
  using BatchBlock = std::function<void(VEKOXUEventLog& log, json11::Json::object& detail)>;

  static constexpr const char* kQueueLabel = "ai.torvane.oxu.evt";
  static constexpr const char* kDeviceIdDefaultsKey = "kVEKOXUSDKUUID";
  static constexpr const char* kLogFolderName = "OXULog";
  static constexpr const char* kLogFileExtension = ".oxulog";
  static constexpr const char* kUploadedPicturesPrefix = "ok";
  // Files whose upload call runs at once, at most.
  static constexpr std::size_t kMaxFilesInFlight = 5;
  // A picture upload that fails is tried again by this many passes in all before the pictures
  // are dropped and the log goes up without them.
  static constexpr long kMaxPictureUploadAttempts = 3;
  // The folder never keeps more than this many files, nor files saved longer ago than this;
  // the oldest go first.
  static constexpr std::size_t kMaxStoredLogFiles = 50;
  static constexpr double kMaxStoredLogAgeSeconds = 30.0 * 24 * 3600;
  // A write's temporary left in the folder this long after its log was saved is taken as left
  // by a crash, and removed.
  static constexpr double kLeftoverTemporaryAgeSeconds = 24.0 * 3600;
  // The document member that counts failed picture uploads while a file waits for another
  // pass; it never reaches the service.
  static constexpr const char* kPictureAttemptsKey = "pictureUploadAttempts";

  // The process's manager; the first call creates it and starts the reachability monitor.
  static std::shared_ptr<VEKOXUEventLogManager> shared();
  // For a host's shutdown: waits for the work queued so far on the event queue (none when no
  // manager was made), and stops watching the network until the next shared().
  static void finishQueuedWork();
  static void stopWatchingNetwork();
  // Tests: waits for the queued work of the current manager, then forgets it, so the next
  // shared() starts as a new process would (empty container, in-flight map and cold-start id).
  static void resetSharedForTesting();

  // "<ms since 1970>_<lower-case UUID>_ios_<0..10>".
  static std::string randomStr();
  // The per-install id, created once and kept in user defaults. While it cannot be read from
  // them, or a new one cannot be written to them yet, this is the id waiting to be written (or
  // empty), and storedDeviceId() has none.
  static std::string simulatorUDID();
  // The per-install id once it is known to be in user defaults (writing a new one first when
  // there is none); nullopt while the defaults cannot be read or written. Logs are enciphered
  // and deciphered only with this one, so a new id never makes the stored logs unreadable.
  static std::optional<std::string> storedDeviceId();

  // Makes and registers a record; waits for the event queue (never call it from there).
  static void generateEventLogWithLogId(const std::optional<std::string>& logId);
  // Queues the save of the record, then an upload pass.
  static void saveEventLogToFileAndUpload(const std::optional<std::string>& logId);
  // Queues one upload pass.
  static void uploadLogIfNeeded();
  // The upload stage that a stored file calls for (on the event queue).
  static void processLogFile(const std::string& fileName, const std::filesystem::path& dirPath);
  // Rewrites a file with the document and moves it to its "ok" name; returns the name that now
  // holds the document (the old one when the move failed), nullopt when writing failed.
  static std::optional<std::string> saveDictToFile(const std::string& fileName,
                                                   const std::filesystem::path& originFilePath,
                                                   const std::filesystem::path& dirPath, const json11::Json& dict);

  // The two service calls of the upload stages. Each gets the document part to send, the event
  // queue and a completion that must run on that queue with the parsed answer (nullopt when
  // there was none).
  using UploadCompletion = std::function<void(std::optional<json11::Json>)>;
  using UploadCall =
      std::function<void(const json11::Json&, const std::shared_ptr<fnd::DispatchQueue>&, UploadCompletion)>;
  struct UploadTransport {
    UploadCall uploadPictures;
    UploadCall uploadLog;
  };
  // Tests: replaces the service client facade as the uploads' transport (nullopt restores it).
  static void setUploadTransportForTesting(std::optional<UploadTransport> transport);

  const std::shared_ptr<fnd::DispatchQueue>& queue() const { return queue_; }
  const std::string& coldStartTid() const { return coldStartTid_; }
  // Names of the files whose upload runs now (read on the event queue).
  const std::map<std::string, std::string>& logsInProcess() const { return logsInProcess_; }
  // Saved documents not written to the folder yet (read on the event queue).
  std::vector<json11::Json> unwrittenDocuments() const;

  // Per-log operations: each is queued and runs later in call order; a nil id or one with no
  // record when the work runs is ignored.
  void addEvent(const json11::Json& value, const std::optional<std::string>& logId, const std::string& key);
  void addBatchEvents(BatchBlock block, const std::optional<std::string>& logId);
  void recordStageStartTimeToLog(const std::optional<std::string>& logId);
  void addStageEvent(const std::string& name, const json11::Json& additionalInfo,
                     const std::optional<std::string>& logId);
  void addEventStartTime(std::int64_t startTime, std::int64_t costTime, const std::optional<std::string>& logId);
  void increaseDroppedFrameCountOfLog(const std::optional<std::string>& logId);
  void addFrame(const gfx::ImagePtr& frame, const std::shared_ptr<const VEKOXUModelResult>& result,
                const std::optional<std::string>& logId);
  void addConfigInfoToLog(const std::optional<std::string>& logId);
  void addEndEvent(const std::shared_ptr<const VEKTrelisResult>& result, const json11::Json& additionalInfo,
                   const std::optional<std::string>& logId);
  void resetModelValuesAfterRotateForLog(const std::optional<std::string>& logId);
  void recordBeginTimeOfLog(const std::optional<std::string>& logId, const std::string& key);
  void recordRetakeClickOfLog(const std::optional<std::string>& logId);
  void recordTakePhotoClickOfLog(const std::optional<std::string>& logId);
  void increaseAutoFocusCountOfLog(const std::optional<std::string>& logId);
  void increaseClickFocusCountOfLog(const std::optional<std::string>& logId);
  void setRetryTimes(long retryTimes, const std::optional<std::string>& logId);
  void calculDurationOfLog(const std::optional<std::string>& logId, const std::string& beginKey,
                           const std::string& valueKey, double endTime);
  void calculModeDurationWhenNotExistsForLog(const std::optional<std::string>& logId, bool isScanMode, double endTime);
  // Waits for the event queue: YES for a nil id, an unknown id, or a record with an outcome.
  bool isEventProcessDone(const std::optional<std::string>& logId);

  VEKOXUEventLogManager();

 private:
  struct StoredLog;

  // Runs the work on the event queue with the record, when there is one by then.
  void withLog(const std::optional<std::string>& logId, std::function<void(VEKOXUEventLog&)> work);
  // A frame's record, on the event queue (see VEKOXUEventLogFrames).
  void applyFrame(const VEKOXUEventLogFrames::Record& record);

  // File store (event queue only).
  void saveOnQueue(const std::string& logId);
  void uploadPassOnQueue();
  void processOnQueue(const std::string& fileName, const std::filesystem::path& dirPath);
  void uploadPicturesOnQueue(const std::string& fileName, const std::filesystem::path& dirPath, json11::Json document);
  void uploadLogOnQueue(const std::string& fileName, const std::filesystem::path& dirPath, json11::Json document);
  std::optional<std::string> rewriteOnQueue(const std::string& fileName, const std::filesystem::path& originFilePath,
                                            const std::filesystem::path& dirPath, const json11::Json& dict);
  [[nodiscard]] bool writeStoredLog(const StoredLog& log);
  void flushUnwrittenLogs();
  void trimFolder(const std::filesystem::path& dirPath, std::vector<std::string>& names);
  // Puts a file under the first free name of the stem (stem, stem-1, stem-2...) with the given
  // operation, which must never replace a file; returns the name, nullopt when it failed.
  std::optional<std::string> placeUnderFreeName(
      const std::filesystem::path& dirPath, const std::string& stem, bool uploadedPrefix, const std::string& ownName,
      const std::function<bool(const std::filesystem::path&, std::error_code*)>& place) const;
  void removeLeftoverTemporaries(const std::filesystem::path& dirPath, const std::vector<std::string>& names) const;
  void mark(const std::string& fileName);
  void unmark(const std::string& fileName);

  // Constant after construction.
  const std::string coldStartTid_;
  const std::shared_ptr<fnd::DispatchQueue> queue_;
  // The per-frame operations' way onto queue_, which allocates nothing per frame.
  VEKOXUEventLogFrames frames_;

  // Event queue only: confined to queue_ instead of locked, so no field below is touched
  // anywhere else (the public entry points only queue work).
  std::map<std::string, std::shared_ptr<VEKOXUEventLog>> logContainer_;
  std::map<std::string, std::string> logsInProcess_;
  // Pass number at which each file was last tried: files not tried for longest go first, so a
  // file that keeps failing cannot hold the slots against the others.
  std::map<std::string, std::uint64_t> lastTriedPass_;
  std::uint64_t passNumber_ = 0;
  // Saved documents that could not be written yet (folder or write failure), written again
  // at the next pass; at most kMaxStoredLogFiles.
  std::vector<std::shared_ptr<StoredLog>> unwrittenLogs_;
};
