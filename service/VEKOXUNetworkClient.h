#pragma once

#include <json11.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/thread_annotations.h"
#include "platform/graphics/image.h"
#include "service/client.h"

namespace fnd {
class DispatchQueue;
class OperationQueue;
}  // namespace fnd

class VEKOXUReqConfig;

// The component's one entry to the document-checking service: it owns the service client,
// turns pictures and dictionaries into the texts the client sends, runs the blocking calls
// off the main thread and hands the parsed answers back on the queue the caller names.
//
// An answer counts only when it is a JSON object whose "code", when present, is text;
// anything else reaches the caller as no answer (nullopt, NO, no file id).
class VEKOXUNetworkClient : public std::enable_shared_from_this<VEKOXUNetworkClient> {
 public:
  static constexpr long kMaxConcurrentUploads = 5;

  static std::shared_ptr<VEKOXUNetworkClient> shared();
  // Tests start from a fresh, unconfigured instance; holders of the old one keep it.
  static void resetSharedForTesting();

  VEKOXUNetworkClient();

  std::shared_ptr<fnd::OperationQueue> queue() const EXCLUDES(queueMutex_);
  void setQueue(std::shared_ptr<fnd::OperationQueue> queue) EXCLUDES(queueMutex_);

  HttpClient& httpClient() { return httpClient_; }
  const HttpClient& httpClient() const { return httpClient_; }

  // The configuration step: application id and component version, the on-premise switch,
  // then the two configuration documents. Run syncModelConfig() (model_config_sync.h)
  // on the runtime configuration right after it.
  void initWithConfigDocument(const json11::Json& configDocument, const json11::Json& itemParam, bool op);
  // Replaces the host's extra settings with the members of the dictionary, each kept as
  // the JSON text of its value. Must come before the configuration step to affect it.
  void configExtra(const json11::Json& extra);
  std::string modelVersion() const;

  // Sends the picture for checking and blocks until the answer; nullopt for no answer.
  std::optional<json11::Json> detectImg(const gfx::ImagePtr& image, bool scanMode,
                                        const std::shared_ptr<VEKOXUReqConfig>& reqConfig) const;
  // The same on the global queue; the completion, when given, runs on the main queue.
  void asyncDetectImg(const gfx::ImagePtr& image, bool scanMode, const std::shared_ptr<VEKOXUReqConfig>& reqConfig,
                      std::function<void(std::optional<json11::Json>)> completionBlk) const;
  // Uploads one event-log document on the upload queue; the completion, when given, gets
  // whether the service answered and runs on callbackQueue (the main queue when none).
  void asyncUploadLog(const json11::Json& log, std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                      std::function<void(bool)> completionBlk) const;
  // The same upload; the completion gets the service's parsed answer (nullopt for none), so a
  // caller can tell an accepted log from a refused one.
  void asyncUploadLogAnswer(const json11::Json& log, std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                            std::function<void(std::optional<json11::Json>)> completionBlk) const;
  // Uploads an event log's picture list on the upload queue; the completion, when given,
  // gets the id the service filed them under and runs on callbackQueue (main when none).
  void asyncUploadImgs(const json11::Json& imgs, std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                       std::function<void(std::optional<std::string>)> completionBlk) const;
  // The same upload; the completion gets the service's parsed answer (nullopt for none), so a
  // caller can tell a refusal, or an answer without a file id, from a failed transfer.
  void asyncUploadImgsAnswer(const json11::Json& imgs, std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                             std::function<void(std::optional<json11::Json>)> completionBlk) const;
  // The file id of a picture upload's answer: "data"."fileId" of a "SUCCESS" answer.
  static std::optional<std::string> uploadedFileId(const std::optional<json11::Json>& answer);

 private:
  void enqueueUpload(std::function<void()> upload) const;

  // Guards itself: the configuration step writes it on the main thread, requests read it on the
  // request queues.
  HttpClient httpClient_;

  // Guarded by queueMutex_.
  mutable fnd::Mutex queueMutex_;
  std::shared_ptr<fnd::OperationQueue> queue_ GUARDED_BY(queueMutex_);
};
