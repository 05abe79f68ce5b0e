/*
 * A process-wide service client wraps an HTTP client that is configured once through
 * `initWithConfigDocument` and `configExtra`, then used for picture checks and uploads. Checks run
 * on the global queue and hand their parsed answer to the main queue. Log and picture uploads go
 * through an operation queue whose concurrency `shared()` caps, and they report on the caller's
 * queue or, failing that, the main one. The shared client is guarded by `sharedMutex` and the
 * upload queue by `queueMutex_`. The boolean and file-id forms of the uploads are thin adapters
 * over the `Answer` forms, which pass the parsed service answer on.
 */
#include "service/VEKOXUNetworkClient.h"

#include <array>

#include "common/VEKDictReads.h"
#include "common/VEKOXUCommUtil.h"
#include "common/VEKOXUImgUtil.h"
#include "trelis/VEKOXUReqConfig.h"
#include "common/VEKTrelisInternalConfig.h"
#include "platform/foundation/dispatch_queue.h"
#include "platform/foundation/log.h"
#include "platform/foundation/operation_queue.h"
#include "platform/foundation/thread_annotations.h"
#include "service/service_answer.h"

namespace {

// Guards creation and reset of the shared client; `queue_` has its own lock, so `shared()` never
// holds both while uploads run.
fnd::Mutex sharedMutex;
// Never destroyed: work on other threads (a detection on the global queue, an upload) holds the
// client and may still be finishing while the process exits.
std::shared_ptr<VEKOXUNetworkClient>& sharedClient GUARDED_BY(sharedMutex) = *new std::shared_ptr<VEKOXUNetworkClient>;

// Extra settings whose values are known to carry nothing secret and are logged as they are;
// every other value is masked, since hosts may hand credentials in through this road.
constexpr std::array kPlainExtraKeys = {"hostPrefix"};

// Only exact matches in `kPlainExtraKeys` pass through. For example, key "hostPrefix" logs its
// JSON text unchanged, while any other key, such as "token", logs "<masked>".
std::string loggedExtraValue(const std::string& key, const std::string& jsonText) {
  for (const char* plain : kPlainExtraKeys) {
    if (key == plain) {
      return jsonText;
    }
  }
  return "<masked>";
}

// Gives every completion a queue to run on: a null queue becomes the main queue.
std::shared_ptr<fnd::DispatchQueue> orMainQueue(std::shared_ptr<fnd::DispatchQueue> queue) {
  return queue ? std::move(queue) : fnd::DispatchQueue::main();
}

}  // namespace

// Built lazily on the first call, together with its own upload queue limited to
// `kMaxConcurrentUploads`. After `resetSharedForTesting`, the next call builds a fresh client and
// queue.
std::shared_ptr<VEKOXUNetworkClient> VEKOXUNetworkClient::shared() {
  fnd::MutexLock lock(sharedMutex);
  if (!sharedClient) {
    sharedClient = std::make_shared<VEKOXUNetworkClient>();
    auto queue = std::make_shared<fnd::OperationQueue>("VEKOXUNetworkClient.upload");
    queue->setMaxConcurrentOperationCount(kMaxConcurrentUploads);
    sharedClient->setQueue(std::move(queue));
  }
  return sharedClient;
}

// Only drops the shared reference; closures that captured the old client through
// `shared_from_this` keep it alive until they finish.
void VEKOXUNetworkClient::resetSharedForTesting() {
  fnd::MutexLock lock(sharedMutex);
  sharedClient.reset();
}

VEKOXUNetworkClient::VEKOXUNetworkClient() = default;

// Returns a copy of the pointer under the lock, so a concurrent `setQueue` cannot free the queue
// while the caller still uses it.
std::shared_ptr<fnd::OperationQueue> VEKOXUNetworkClient::queue() const {
  fnd::MutexLock lock(queueMutex_);
  return queue_;
}

void VEKOXUNetworkClient::setQueue(std::shared_ptr<fnd::OperationQueue> queue) {
  fnd::MutexLock lock(queueMutex_);
  queue_ = std::move(queue);
}

void VEKOXUNetworkClient::initWithConfigDocument(const json11::Json& configDocument, const json11::Json& itemParam,
                                                 bool op) {
  httpClient_.setApplicationId(VEKTrelisInternalConfig::appId());
  httpClient_.setSdkVersion(VEKTrelisInternalConfig::sdkVersion());
  httpClient_.setOnPremise(op);
  httpClient_.initByPlainConfig(configDocument, itemParam);
}

// The map passed to `setExtra` replaces the client's extra settings as a whole. When `extra` is
// not an object, an empty map is still set, which clears any earlier settings.
void VEKOXUNetworkClient::configExtra(const json11::Json& extra) {
  ExtraSettings settings;
  settings.max_load_factor(1.0f);
  if (!extra.is_object()) {
    fnd::log("Error converting extra to JSON data: %s", "the extra settings are not a dictionary");
  } else {
    // Through JSON text and back, so each value is stored as the text the service client reads.
    std::string error;
    const json11::Json parsed = json11::Json::parse(extra.dump(), error);
    for (const auto& [key, value] : parsed.object_items()) {
      // Each value is kept as JSON text: the string abc is stored as "abc" with its quotes, and
      // the number 3 as 3.
      const std::string text = value.dump();
      fnd::log("key == %s, value == %s", key.c_str(), loggedExtraValue(key, text).c_str());
      settings.emplace(key, text);
    }
  }
  httpClient_.setExtra(std::move(settings));
}

// The lock in `queue()` is released before the operation is added, so a slow `addOperation` never
// blocks `setQueue`.
void VEKOXUNetworkClient::enqueueUpload(std::function<void()> upload) const {
  if (const auto uploads = queue()) {
    uploads->addOperation(std::move(upload));
  } else {
    // A host that took the queue away still gets its uploads, just without the limit.
    fnd::DispatchQueue::global()->async(std::move(upload));
  }
}

std::string VEKOXUNetworkClient::modelVersion() const { return httpClient_.getModelVersion(); }

// Blocks the calling thread for the whole request. It returns nullopt without contacting the
// service when the image cannot be encoded or `reqConfig` is null. The mode goes up as "SCAN" or
// "TAKE_PHOTO".
std::optional<json11::Json> VEKOXUNetworkClient::detectImg(const gfx::ImagePtr& image, bool scanMode,
                                                           const std::shared_ptr<VEKOXUReqConfig>& reqConfig) const {
  const auto config = VEKTrelisInternalConfig::shareConfig();
  const std::optional<std::string> picture =
      VEKOXUImgUtil::base64FromImg(image, static_cast<double>(config->compressQuality()));
  // Without a picture or request parameters there is nothing to check.
  if (!picture || !reqConfig) {
    return std::nullopt;
  }
  bool returnEmpty = config->returnEmptyOfOCR();
  const std::string answer = httpClient_.detection(*picture, returnEmpty, reqConfig->region(),
                                                   reqConfig->cardSideString(), reqConfig->cardTypeString(),
                                                   VEKOXUCommUtil::currLocale(), scanMode ? "SCAN" : "TAKE_PHOTO");
  return parseServiceAnswer(answer);
}

void VEKOXUNetworkClient::asyncDetectImg(const gfx::ImagePtr& image, bool scanMode,
                                         const std::shared_ptr<VEKOXUReqConfig>& reqConfig,
                                         std::function<void(std::optional<json11::Json>)> completionBlk) const {
  // The completion runs on the main queue even when the answer is empty, so callers must handle
  // nullopt there.
  fnd::DispatchQueue::global()->async(
      [self = shared_from_this(), image, scanMode, reqConfig, completion = std::move(completionBlk)] {
        std::optional<json11::Json> answer = self->detectImg(image, scanMode, reqConfig);
        if (completion) {
          fnd::DispatchQueue::main()->async([completion, answer = std::move(answer)] { completion(answer); });
        }
      });
}

void VEKOXUNetworkClient::asyncUploadLog(const json11::Json& log, std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                                         std::function<void(bool)> completionBlk) const {
  std::function<void(std::optional<json11::Json>)> answered;
  if (completionBlk) {
    // True whenever the service answer parsed at all, including answers whose code is not
    // "SUCCESS".
    answered = [completion = std::move(completionBlk)](std::optional<json11::Json> answer) {
      completion(answer.has_value());
    };
  }
  asyncUploadLogAnswer(log, std::move(callbackQueue), std::move(answered));
}

void VEKOXUNetworkClient::asyncUploadLogAnswer(const json11::Json& log,
                                               std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                                               std::function<void(std::optional<json11::Json>)> completionBlk) const {
  enqueueUpload([self = shared_from_this(), log, callbackQueue = orMainQueue(std::move(callbackQueue)),
                 completion = std::move(completionBlk)] {
    // The event time and cost are read from the log's own "eventTimestamp" and
    // "eventCostInMilliSeconds" fields and sent beside its JSON text.
    const std::string answer = self->httpClient_.uploadLog(VEKOXUCommUtil::currLocale(), log.dump(), "event",
                                                           vekDoubleValue(log["eventTimestamp"]),
                                                           vekDoubleValue(log["eventCostInMilliSeconds"]));
    if (completion) {
      callbackQueue->async([completion, parsed = parseServiceAnswer(answer)] { completion(parsed); });
    }
  });
}

void VEKOXUNetworkClient::asyncUploadImgs(const json11::Json& imgs, std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                                          std::function<void(std::optional<std::string>)> completionBlk) const {
  std::function<void(std::optional<json11::Json>)> answered;
  if (completionBlk) {
    // Reduces the answer to the file id, so a caller cannot tell a missing answer from a refusal;
    // both give nullopt.
    answered = [completion = std::move(completionBlk)](std::optional<json11::Json> answer) {
      completion(uploadedFileId(answer));
    };
  }
  asyncUploadImgsAnswer(imgs, std::move(callbackQueue), std::move(answered));
}

void VEKOXUNetworkClient::asyncUploadImgsAnswer(const json11::Json& imgs,
                                                std::shared_ptr<fnd::DispatchQueue> callbackQueue,
                                                std::function<void(std::optional<json11::Json>)> completionBlk) const {
  // The picture list is turned into JSON text when the upload is queued, so the closure carries a
  // string rather than the document.
  enqueueUpload([self = shared_from_this(), list = imgs.dump(), callbackQueue = orMainQueue(std::move(callbackQueue)),
                 completion = std::move(completionBlk)] {
    const std::string answer = self->httpClient_.uploadImages(VEKOXUCommUtil::currLocale(), list);
    if (completion) {
      callbackQueue->async([completion, parsed = parseServiceAnswer(answer)] { completion(parsed); });
    }
  });
}

// A file id needs both the code "SUCCESS" and a string "fileId" inside "data". Any other answer,
// or none, gives nullopt.
std::optional<std::string> VEKOXUNetworkClient::uploadedFileId(const std::optional<json11::Json>& answer) {
  if (answer && (*answer)["code"] == json11::Json("SUCCESS")) {
    if (const std::string* id = vekStringMember((*answer)["data"], "fileId")) {
      return *id;
    }
  }
  return std::nullopt;
}
