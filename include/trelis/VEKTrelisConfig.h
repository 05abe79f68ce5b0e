#pragma once

#include "trelis/VEKClassObject.h"
#include "trelis/VEKTrelisUIConfig.h"

#include <json11.hpp>

#include <map>
#include <memory>
#include <optional>
#include <string>

class VEKTrelisDelegate;
class VEKOXUTipViewDataSource;
class VEKOXUTakePhotoTipViewDataSource;

enum VEKTrelisOperatingMode : long {
  VEKTrelisOperatingModeDefault = 1,    // scan, falling back to taking the picture by hand
  VEKTrelisOperatingModeScan = 2,       // scan only
  VEKTrelisOperatingModeTakePhoto = 3,  // taking the picture by hand from the start
};

// The four replaceable screen roles, keys of the module-class map.
enum VEKTrelisModuleType : long {
  VEKTrelisModuleTypeScanPage = 1,
  VEKTrelisModuleTypePreviewPage = 2,
  VEKTrelisModuleTypeScanOverlay = 3,
  VEKTrelisModuleTypePreviewOverlay = 4,
};

// How the host describes one capture. Made with the factory, changed by the host and handed to the
// entry; the screens read it live while the capture runs. It holds data only and never calls out.
//
// An object made with the plain constructor has every field zero or empty, no UI settings and no
// module-class map: it answers nullptr for every class and ignores registrations. Captures expect
// configurations made by the factory.
class VEKTrelisConfig {
 public:
  // Names of the default classes of the four roles; the screens register these class objects.
  static constexpr const char* kScanControllerClassName = "VEKOXUScanController";
  static constexpr const char* kPreviewImgControllerClassName = "VEKOXUPreviewImgController";
  static constexpr const char* kOverlayViewClassName = "VEKOXUOverlayView";
  // The default class of a role, which every class registered for it must descend from; nullptr
  // for a type that is no role.
  static const char* defaultClassNameOfModuleType(long moduleType);

  VEKTrelisConfig() = default;
  virtual ~VEKTrelisConfig() = default;

  // The factory: every default filled in, the four default classes registered.
  static std::shared_ptr<VEKTrelisConfig> initWithRegion(const std::string& region, long cardType, long cardSide);
  // Region "ID", card type 0, card side 0.
  static std::shared_ptr<VEKTrelisConfig> defaultConfig();

  // "default", "scan", "take_photo"; empty text for any other value.
  static std::string stringValueOfOperatingMode(long operatingMode);

  // Replaces the class of one screen role; a class that does not descend from the role's default
  // class puts the default back, nullptr and unknown roles change nothing.
  void registerClass(const std::shared_ptr<VEKClassObject>& classObject, long moduleType);
  std::shared_ptr<VEKClassObject> classOfModuleType(long moduleType) const;

  // Configuration by name: "region" takes text, "cardType" and "cardSide" numbers (as 32-bit
  // integers); values of another kind and other keys are ignored.
  void setPropertyValue(const json11::Json& value, const std::string& key);

  const std::string& region() const { return region_; }
  void setRegion(std::string v) { region_ = std::move(v); }
  long cardType() const { return cardType_; }
  void setCardType(long v) { cardType_ = v; }
  long cardSide() const { return cardSide_; }
  void setCardSide(long v) { cardSide_ = v; }
  const std::shared_ptr<VEKTrelisUIConfig>& uiConfig() const { return uiConfig_; }
  void setUiConfig(std::shared_ptr<VEKTrelisUIConfig> v) { uiConfig_ = std::move(v); }

  std::shared_ptr<VEKTrelisDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<VEKTrelisDelegate>& v) { delegate_ = v; }
  std::shared_ptr<VEKOXUTipViewDataSource> tipViewDataSource() const { return tipViewDataSource_.lock(); }
  void setTipViewDataSource(const std::shared_ptr<VEKOXUTipViewDataSource>& v) { tipViewDataSource_ = v; }
  std::shared_ptr<VEKOXUTakePhotoTipViewDataSource> takePhotoTipViewDataSource() const {
    return takePhotoTipViewDataSource_.lock();
  }
  void setTakePhotoTipViewDataSource(const std::shared_ptr<VEKOXUTakePhotoTipViewDataSource>& v) {
    takePhotoTipViewDataSource_ = v;
  }

  unsigned long detectionTimeoutInterval() const { return detectionTimeoutInterval_; }
  void setDetectionTimeoutInterval(unsigned long v) { detectionTimeoutInterval_ = v; }
  unsigned long takePhotoAlertViewTimeoutInterval() const { return takePhotoAlertViewTimeoutInterval_; }
  void setTakePhotoAlertViewTimeoutInterval(unsigned long v) { takePhotoAlertViewTimeoutInterval_ = v; }
  long maxRetryTimes() const { return maxRetryTimes_; }
  // A negative count is stored as 0.
  void setMaxRetryTimes(long v) { maxRetryTimes_ = v < 0 ? 0 : v; }
  bool soundPlayEnable() const { return soundPlayEnable_; }
  void setSoundPlayEnable(bool v) { soundPlayEnable_ = v; }
  bool returnEmptyOfOCR() const { return returnEmptyOfOCR_; }
  void setReturnEmptyOfOCR(bool v) { returnEmptyOfOCR_ = v; }
  bool callbackAfterPageDismissed() const { return callbackAfterPageDismissed_; }
  void setCallbackAfterPageDismissed(bool v) { callbackAfterPageDismissed_ = v; }
  // When set, the language folder of texts and voice prompt, whatever the device language.
  const std::optional<std::string>& languageLprojName() const { return languageLprojName_; }
  void setLanguageLprojName(std::optional<std::string> v) { languageLprojName_ = std::move(v); }
  long operatingMode() const { return operatingMode_; }
  void setOperatingMode(long v) { operatingMode_ = v; }

 private:
  using ModuleClassMap = std::map<std::string, std::shared_ptr<VEKClassObject>>;

  std::optional<ModuleClassMap> moduleClasses_;
  std::string region_;
  long cardType_ = 0;
  long cardSide_ = 0;
  std::shared_ptr<VEKTrelisUIConfig> uiConfig_;
  std::weak_ptr<VEKTrelisDelegate> delegate_;
  std::weak_ptr<VEKOXUTipViewDataSource> tipViewDataSource_;
  std::weak_ptr<VEKOXUTakePhotoTipViewDataSource> takePhotoTipViewDataSource_;
  unsigned long detectionTimeoutInterval_ = 0;
  unsigned long takePhotoAlertViewTimeoutInterval_ = 0;
  long maxRetryTimes_ = 0;
  bool soundPlayEnable_ = false;
  bool returnEmptyOfOCR_ = false;
  bool callbackAfterPageDismissed_ = false;
  std::optional<std::string> languageLprojName_;
  long operatingMode_ = 0;
};
