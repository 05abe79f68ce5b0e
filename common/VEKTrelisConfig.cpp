/*
 * Builds and edits the host-facing configuration. initWithRegion() fills in default values and a
 * module-class table keyed by the module type number as text. registerClass() replaces one entry
 * with a host class, and setPropertyValue() applies region, card type and card side from JSON
 * values.
 */
#include "trelis/VEKTrelisConfig.h"

#include "trelis/VEKOXUReqConfig.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A number's value as a 32-bit integer, the way the platform's numbers give one: the fraction
// dropped, and values beyond the range clamped instead of being undefined.
long int32ValueOf(double number) {
  // NaN reads as 0. Clamping before the truncation keeps the conversion defined: for example, 3e10
  // becomes 2147483647 and -7.9 becomes -7.
  if (std::isnan(number)) {
    return 0;
  }
  const double low = std::numeric_limits<std::int32_t>::min();
  const double high = std::numeric_limits<std::int32_t>::max();
  return static_cast<long>(std::trunc(number < low ? low : (number > high ? high : number)));
}

}  // namespace

// Gives nullptr for a module type that has no default class, and registerClass() then refuses that
// type.
const char* VEKTrelisConfig::defaultClassNameOfModuleType(long moduleType) {
  switch (moduleType) {
    case VEKTrelisModuleTypeScanPage:
      return kScanControllerClassName;
    case VEKTrelisModuleTypePreviewPage:
      return kPreviewImgControllerClassName;
    case VEKTrelisModuleTypeScanOverlay:
    case VEKTrelisModuleTypePreviewOverlay:
      return kOverlayViewClassName;
    default:
      return nullptr;
  }
}

std::shared_ptr<VEKTrelisConfig> VEKTrelisConfig::initWithRegion(const std::string& region, long cardType,
                                                                 long cardSide) {
  auto config = std::make_shared<VEKTrelisConfig>();
  config->detectionTimeoutInterval_ = 20;
  config->takePhotoAlertViewTimeoutInterval_ = 0;
  config->maxRetryTimes_ = 0;
  config->region_ = region;
  config->cardType_ = cardType;
  config->cardSide_ = cardSide;
  config->returnEmptyOfOCR_ = false;
  config->callbackAfterPageDismissed_ = false;
  config->uiConfig_ = std::make_shared<VEKTrelisUIConfig>();
  config->soundPlayEnable_ = true;
  config->uiConfig_->setCameraViewMarginLRInPortraitMode(std::nullopt);
  config->operatingMode_ = VEKTrelisOperatingModeDefault;
  // Entries are looked up with std::to_string() of the module type, so these text keys must match
  // the numbers that registerClass() and classOfModuleType() are given.
  config->moduleClasses_ = ModuleClassMap{
      {"1", VEKClassObject::named(kScanControllerClassName)},
      {"2", VEKClassObject::named(kPreviewImgControllerClassName)},
      {"3", VEKClassObject::named(kOverlayViewClassName)},
      {"4", VEKClassObject::named(kOverlayViewClassName)},
  };
  return config;
}

std::shared_ptr<VEKTrelisConfig> VEKTrelisConfig::defaultConfig() {
  return initWithRegion("ID", VEKTrelisCardTypeIdCard, VEKTrelisCardSideFront);
}

std::string VEKTrelisConfig::stringValueOfOperatingMode(long operatingMode) {
  switch (operatingMode) {
    case VEKTrelisOperatingModeDefault:
      return "default";
    case VEKTrelisOperatingModeScan:
      return "scan";
    case VEKTrelisOperatingModeTakePhoto:
      return "take_photo";
    default:
      return {};
  }
}

void VEKTrelisConfig::registerClass(const std::shared_ptr<VEKClassObject>& classObject, long moduleType) {
  const char* defaultName = defaultClassNameOfModuleType(moduleType);
  // A null class, a module type without a default, or a missing table leaves the table unchanged.
  if (!classObject || !defaultName || !moduleClasses_) {
    return;
  }
  // A class that does not derive from the default is not rejected outright. Its entry is reset to
  // the default class, which also replaces any earlier host registration for that type.
  auto defaultClass = VEKClassObject::named(defaultName);
  (*moduleClasses_)[std::to_string(moduleType)] =
      classObject->isSubclassOfClass(defaultClass) ? classObject : defaultClass;
}

std::shared_ptr<VEKClassObject> VEKTrelisConfig::classOfModuleType(long moduleType) const {
  if (!moduleClasses_) {
    return nullptr;
  }
  auto found = moduleClasses_->find(std::to_string(moduleType));
  // A module type with no entry gives nullptr.
  return found == moduleClasses_->end() ? nullptr : found->second;
}

// Unknown keys and values of the wrong JSON type are ignored without notice. Numbers go through
// int32ValueOf, so 2.7 sets card side 2.
void VEKTrelisConfig::setPropertyValue(const json11::Json& value, const std::string& key) {
  if (key == "region") {
    if (value.is_string()) {
      setRegion(value.string_value());
    }
  } else if (key == "cardType") {
    if (value.is_number()) {
      setCardType(int32ValueOf(value.number_value()));
    }
  } else if (key == "cardSide") {
    if (value.is_number()) {
      setCardSide(int32ValueOf(value.number_value()));
    }
  }
}
