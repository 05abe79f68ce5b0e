/*
 * Describes a result for logging: pictures become a size text and the result's fields a JSON
 * object, with each absent optional text written as JSON null.
 */
#include "apps/common/result_json.h"

namespace apps {
namespace {

json11::Json optionalText(const std::optional<std::string>& text) {
  return text ? json11::Json(*text) : json11::Json();
}

}  // namespace

std::string sizeText(const gfx::ImagePtr& image) {
  if (!image) return "none";
  const gfx::Size size = image->size();
  // Width and height are cast to long before printing, so a fractional size is cut down: 819.6 by
  // 512 prints "819x512".
  return std::to_string(static_cast<long>(size.width)) + "x" + std::to_string(static_cast<long>(size.height));
}

json11::Json::object describeResult(const VEKTrelisResult& result) {
  // json11 has no constructor for long, so the code value goes in as a double.
  return json11::Json::object{
      {"errorCodeEnumValue", static_cast<double>(result.errorCodeEnumValue())},
      {"errorCode", optionalText(result.errorCode())},
      {"errorMsg", optionalText(result.errorMsg())},
      {"success", result.success()},
      {"transactionId", optionalText(result.transactionId())},
      {"pictureType", optionalText(result.pictureType())},
      {"eventId", optionalText(result.eventId())},
      {"cardImg", sizeText(result.cardImg())},
  };
}

}  // namespace apps
