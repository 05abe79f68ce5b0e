#pragma once

#include <json11.hpp>

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/foundation/thread_annotations.h"

namespace vek::network {
class Request;
}

using ExtraSettings = std::unordered_map<std::string, std::string>;

// Everything the service client knows: endpoints, credentials, the identity texts sent
// with each request, switches, the host's extra settings and the camera tuning values the
// service hands out. A plain value; HttpClient guards one and hands out copies.
struct HttpClientSettings {
  int timeout = 30;  // seconds per request
  std::string logTag = "oxu_http";
  bool testAccount = false;
  bool recordModelLog = false;
  int holdStillTimeMills = 0;
  int continuousWarnCodeCount = 0;
  int compressSize = 0;
  int compressQuality = 0;
  int outputPictureMinSize = 0;
  int autoFocusInterval = 0;
  double cardMinScore = 0;
  bool skipNetwork = false;
  std::string paramVersion;
  double blurScoreThreshold = 0;
  double dimScoreThreshold = 0;
  double exposureScoreThreshold = 0;
  double cardMinAreaThreshold = 0;
  float edgeLRPaddingRatio = 0;
  float edgeTBPaddingRatio = 0;
  float edgeMinGapRatioThreshold = 0;
  bool enableCollectionDeviceInfo = false;
  std::string applicationId;
  bool isOnPremise = false;
  bool oxuNotUploadImage = false;
  ExtraSettings extra;  // name -> JSON text of the value
  std::string accessKey;
  std::string vekToken;
  std::string sdkVersion;
  std::string modelVersion = "1.0.0";
  std::string sdkType;
  std::string configDocument;
  bool bConfigured = false;
  std::string tag;
  std::string uploadLogTag;
  std::string uploadImagesTag;
  std::string detectionTag;
  std::string eventTrackingUrl;
  std::string eventTrackingImageUrl;
  std::string detectionUrl;
  // When positive, replaces `timeout` (tests shorten the wait for a silent service).
  std::chrono::milliseconds timeoutOverride{0};
};

// The client of the document-checking web service. Each request returns the service's
// answer text, or empty text when there is none (not configured, input text that is not
// JSON, any transport failure); on-premise, fixed success answers without any network.
//
// Configuration and requests may overlap: every request works on a copy of the settings
// taken when it starts, and every configuration step replaces them under a lock.
class HttpClient {
 public:
  HttpClient();
  HttpClient(const HttpClient& other);
  HttpClient& operator=(const HttpClient& other);
  ~HttpClient() = default;

  void setTag(const std::string& tag);
  void setApplicationId(const std::string& applicationId);
  void setSdkVersion(const std::string& sdkVersion);
  void setModelVersion(const std::string& modelVersion);
  void setOnPremise(bool onPremise);
  // Replaces the extra settings whole.
  void setExtra(ExtraSettings extra);
  std::string getModelVersion() const;
  bool isConfigured() const;

  // Reads the configuration document and the item-parameter document (whose "params"
  // member is JSON text holding the tuning values). Never fails: absent or mistyped
  // members read as zero, false, empty or their defaults.
  void initByPlainConfig(const json11::Json& configDocument, const json11::Json& itemParam);

  static void parseExtra(const ExtraSettings& extra, const std::string& key,
                         const std::function<void(const std::string&)>& handler);
  // Moves the URL to the alternate service domain and inserts the prefix at the start of the
  // host name, after "https://" or "http://" (byte 8 for any other text). A URL too short to
  // hold "https://" is left as it is.
  static std::string addPrefix(std::string& url, const std::string& prefix);

  std::string detection(const std::string& image, bool& returnEmpty, const std::string& region,
                        const std::string& cardSide, const std::string& cardType, const std::string& locale,
                        const std::string& pictureType) const;
  std::string uploadImages(const std::string& locale, const std::string& fileList, const std::string& key,
                           const std::string& sdkVersion) const;
  std::string uploadImages(const std::string& locale, const std::string& fileList) const;
  std::string uploadLog(const std::string& locale, const std::string& document, const std::string& eventType,
                        double eventTimestamp, double eventCostInMilliSeconds) const;

  // Endpoint, POST, JSON body, content type and time-out.
  void setupHttpClient(vek::network::Request& request, const std::string& url, const std::string& body) const;
  // The credential header (the token when there is one, else the key), then the locale.
  void setupHttpHeaders(vek::network::Request& request, const std::string& key, const std::string& locale) const;
  bool httpRequest(vek::network::Request& request) const;

  HttpClientSettings settings() const;
  void setTimeoutForTesting(std::chrono::milliseconds timeout);

  // The answers given on-premise: A for the uploads, B for detection. Never destroyed: an
  // upload still running on a worker thread when the process exits reads them.
  static const std::string& kOnPremiseUploadAnswer;
  static const std::string& kOnPremiseDetectionAnswer;

 private:
  // Guarded by mutex_: configuration on the main thread, requests on the request queues.
  mutable fnd::Mutex mutex_;
  HttpClientSettings settings_ GUARDED_BY(mutex_);
};
