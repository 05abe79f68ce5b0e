// Service answers into the facade's answer handling and the result object.
//
// Properties: an answer is usable exactly when it is a JSON object whose "code" is absent or
// text; a result is `pay` only if it is `success`, and carries a transaction id, a verdict
// id, forgery or text-reading results only on success; it has a failure form exactly when it
// is not a success; a picture upload gives a file id only for a successful answer.

#include <cstdint>
#include <string>

#include <json11.hpp>

#include "fuzz/fuzz_support.h"
#include "service/VEKOXUNetworkClient.h"
#include "service/service_answer.h"
#include "trelis/VEKTrelisResult.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto answer = parseServiceAnswer(text);

  std::string error;
  const json11::Json direct = json11::Json::parse(text, error);
  const bool usable = error.empty() && direct.is_object() && (direct["code"].is_null() || direct["code"].is_string());
  fuzz::check(answer.has_value() == usable, "an answer is usable exactly when it is an object with a text code");

  const VEKTrelisResult result(answer.value_or(json11::Json()));
  const bool success = result.success();
  fuzz::check(!success || (answer && (*answer)["code"].string_value() == "SUCCESS"),
              "success means the code \"SUCCESS\"");
  fuzz::check(!result.pay() || success, "pay only on success");
  fuzz::check(!result.transactionId() || success, "a transaction id only on success");
  fuzz::check(!result.IDVID() || success, "a verdict id only on success");
  const json11::Json forgery = result.idForgeryResult();
  const json11::Json ocr = result.ocrResult();
  fuzz::check(forgery.is_null() || (success && forgery.is_object()), "forgery results only on success");
  fuzz::check(ocr.is_null() || (success && ocr.is_object()), "text-reading results only on success");

  const auto failure = result.toNSError();
  fuzz::check((failure == nullptr) == success, "a failure form exactly when not a success");
  if (failure) {
    for (const char* key : {"transactionId", "errorCode", "errorMsg", "eventId"}) {
      fuzz::check(failure->userInfo[key].is_string(), "the failure form carries its four texts");
    }
  }

  const auto fileId = VEKOXUNetworkClient::uploadedFileId(answer);
  fuzz::check(!fileId || success, "a picture upload gives a file id only for a successful answer");
  return 0;
}
