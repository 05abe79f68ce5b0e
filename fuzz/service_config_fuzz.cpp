// Service configuration documents into the configuration reader and the tuning sync.
//
// Input: the configuration document, the item-parameter document (JSON texts) and a host
// prefix. Properties: the reader never fails and gives the same settings when run again; the
// endpoints are the document's texts, or with a prefix keep their scheme and end; the tuning
// values are never infinite and the JPEG quality lies in 0.01 to 1.0.

#include <cmath>
#include <cstdint>
#include <string>

#include <json11.hpp>

#include "common/VEKTrelisInternalConfig.h"
#include "fuzz/fuzz_support.h"
#include "service/VEKOXUNetworkClient.h"
#include "service/model_config_sync.h"

namespace {

json11::Json parsed(const std::string& text) {
  std::string error;
  return json11::Json::parse(text, error);
}

bool startsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

void checkEndpoint(const std::string& read, const json11::Json& document, const std::string& prefix, bool prefixed) {
  const std::string given = document.string_value();
  if (!prefixed || given.size() < 8) {
    fuzz::check(read == given, "an endpoint is the document's text");
    return;
  }
  for (const std::string scheme : {"https://", "http://"}) {
    if (startsWith(given, scheme)) {
      fuzz::check(startsWith(read, scheme + prefix), "the prefix follows the scheme");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::InputReader input(data, size);
  const bool prefixed = (input.byte() & 1) != 0;
  const std::string prefix = input.piece();
  const json11::Json config = parsed(input.piece());
  const json11::Json items = parsed(input.rest());

  VEKOXUNetworkClient::resetSharedForTesting();
  VEKTrelisInternalConfig::resetShareConfigForTesting();
  const auto client = VEKOXUNetworkClient::shared();
  if (prefixed) client->configExtra(json11::Json::object{{"hostPrefix", prefix}});
  client->initWithConfigDocument(config, items, false);
  syncModelConfig(*VEKTrelisInternalConfig::shareConfig());

  const HttpClientSettings s = client->httpClient().settings();
  fuzz::check(s.bConfigured, "the reader always configures");
  // The setting is kept as JSON text, whose quotes the reader drops.
  std::string stored = json11::Json(prefix).dump();
  std::erase(stored, '"');
  checkEndpoint(s.detectionUrl, config["detectionUrl"], stored, prefixed);
  checkEndpoint(s.eventTrackingUrl, config["eventTrackingUrl"], stored, prefixed);
  checkEndpoint(s.eventTrackingImageUrl, config["eventTrackingImageUrl"], stored, prefixed);

  HttpClient again;
  again.setExtra(s.extra);
  again.initByPlainConfig(config, items);
  const HttpClientSettings t = again.settings();
  fuzz::check(t.detectionUrl == s.detectionUrl && t.compressSize == s.compressSize &&
                  t.holdStillTimeMills == s.holdStillTimeMills && t.accessKey == s.accessKey,
              "reading again gives the same settings");

  const auto values = VEKTrelisInternalConfig::shareConfig()->tuningValues();
  for (const double value :
       {values.modelMinSize, values.outputMinSize, static_cast<double>(values.edgeLRPaddingRatio),
        static_cast<double>(values.edgeTBPaddingRatio), static_cast<double>(values.blurScoreThreshold),
        static_cast<double>(values.dimScoreThreshold), static_cast<double>(values.exposureScoreThreshold),
        static_cast<double>(values.edgeMinGapRatioThreshold), static_cast<double>(values.cardMinAreaThreshold),
        values.holdStillTimeMills}) {
    fuzz::check(!std::isinf(value), "a tuning value is never infinite");
  }
  fuzz::check(values.compressQuality >= 0.01f && values.compressQuality <= 1.0f, "the JPEG quality is 0.01 to 1.0");
  return 0;
}
