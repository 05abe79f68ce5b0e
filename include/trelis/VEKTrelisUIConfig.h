/*
 * Holds the built-in screens' look and the host's hooks for replacing loaded images and texts,
 * each setting a private field with a getter, a setter and a default given where it is declared.
 * No setter checks or clamps its value: colors, flags, the status bar style and the orientation
 * are kept exactly as given, so an orientation outside the enum below is stored unchanged. The two
 * hooks start empty and stay empty until the host sets them. Every getter of a non-trivial field
 * returns a reference into the object, so a value read stays valid only while the object lives and
 * reflects a later set.
 */
#pragma once

#include "platform/graphics/attributed_text.h"
#include "platform/graphics/color.h"
#include "platform/graphics/image.h"

#include <functional>
#include <optional>
#include <string>

// Orientation policy of the pages and the camera.
enum VEKTrelisOrientation : long {
  // The values are stored in VEKTrelisUIConfig's orientation as a plain long, so code reading it
  // compares against these numbers: 0 follows the device, 1 and 2 fix the pages to one
  // orientation.
  VEKTrelisOrientationAuto = 0,
  VEKTrelisOrientationLandscape = 1,
  VEKTrelisOrientationPortrait = 2,
};

// Look and feel of the built-in screens. A plain data object: the screens read each setting when
// they build or refresh a view, so a change the host makes is seen at the next read.
class VEKTrelisUIConfig {
 public:
  // Replaces an image the component loads: (name, the image found in the resource bundle or
  // nullptr) -> the image to use, nullptr included.
  using LoadImageBlk = std::function<gfx::ImagePtr(const std::string& name, gfx::ImagePtr image)>;
  // Replaces a text the component loads: (key, the text found — the key itself when the language
  // folder lacks it, nullopt when there is no folder —, language folder name) -> the text to use.
  using LoadLocalizedStringBlk = std::function<std::optional<std::string>(
      const std::string& key, const std::optional<std::string>& value, const std::string& languageFolder)>;

  // Every field takes its initializer below: all visibility flags true, font, attributed texts and
  // margin nullopt, both hooks empty.
  VEKTrelisUIConfig() = default;

  const std::optional<std::string>& fontName() const { return fontName_; }
  // Takes the optional by value and moves it in, so a temporary passed in is not copied; nullopt
  // drops a font set before.
  void setFontName(std::optional<std::string> v) { fontName_ = std::move(v); }
  const gfx::Color& pageBackgroundColor() const { return pageBackgroundColor_; }
  void setPageBackgroundColor(const gfx::Color& v) { pageBackgroundColor_ = v; }
  const gfx::Color& primaryTextColor() const { return primaryTextColor_; }
  void setPrimaryTextColor(const gfx::Color& v) { primaryTextColor_ = v; }
  const gfx::Color& viewfinderColor() const { return viewfinderColor_; }
  void setViewfinderColor(const gfx::Color& v) { viewfinderColor_ = v; }

  bool flipCameraBtnVisible() const { return flipCameraBtnVisible_; }
  void setFlipCameraBtnVisible(bool v) { flipCameraBtnVisible_ = v; }
  bool lightBtnVisible() const { return lightBtnVisible_; }
  void setLightBtnVisible(bool v) { lightBtnVisible_ = v; }
  bool topDescViewVisible() const { return topDescViewVisible_; }
  void setTopDescViewVisible(bool v) { topDescViewVisible_ = v; }
  bool tipIconVisible() const { return tipIconVisible_; }
  void setTipIconVisible(bool v) { tipIconVisible_ = v; }
  bool tipViewVisible() const { return tipViewVisible_; }
  void setTipViewVisible(bool v) { tipViewVisible_ = v; }
  bool timerLabelVisible() const { return timerLabelVisible_; }
  void setTimerLabelVisible(bool v) { timerLabelVisible_ = v; }
  bool navBarVisible() const { return navBarVisible_; }
  void setNavBarVisible(bool v) { navBarVisible_ = v; }

  const gfx::Color& navBarTitleTextColor() const { return navBarTitleTextColor_; }
  void setNavBarTitleTextColor(const gfx::Color& v) { navBarTitleTextColor_ = v; }
  const gfx::Color& navBarBackgroundColor() const { return navBarBackgroundColor_; }
  void setNavBarBackgroundColor(const gfx::Color& v) { navBarBackgroundColor_ = v; }
  const std::optional<gfx::AttributedText>& navBarAttrTitle() const { return navBarAttrTitle_; }
  // Passing nullopt removes a host title, leaving the screen to its own text.
  void setNavBarAttrTitle(std::optional<gfx::AttributedText> v) { navBarAttrTitle_ = std::move(v); }
  // A bare long with no enum here; 0 is the default and any other number is stored without a
  // check.
  long statusBarStyle() const { return statusBarStyle_; }
  void setStatusBarStyle(long v) { statusBarStyle_ = v; }
  const gfx::Color& toolButtonThemeColor() const { return toolButtonThemeColor_; }
  void setToolButtonThemeColor(const gfx::Color& v) { toolButtonThemeColor_ = v; }

  bool takePhotoTipViewVisible() const { return takePhotoTipViewVisible_; }
  void setTakePhotoTipViewVisible(bool v) { takePhotoTipViewVisible_ = v; }
  bool takePhotoButtonVisible() const { return takePhotoButtonVisible_; }
  void setTakePhotoButtonVisible(bool v) { takePhotoButtonVisible_ = v; }
  const gfx::Color& takePhotoTipTextColor() const { return takePhotoTipTextColor_; }
  void setTakePhotoTipTextColor(const gfx::Color& v) { takePhotoTipTextColor_ = v; }
  const gfx::Color& takePhotoTipBackgroundColor() const { return takePhotoTipBackgroundColor_; }
  void setTakePhotoTipBackgroundColor(const gfx::Color& v) { takePhotoTipBackgroundColor_ = v; }
  bool takePhotoTipLeftIconVisible() const { return takePhotoTipLeftIconVisible_; }
  void setTakePhotoTipLeftIconVisible(bool v) { takePhotoTipLeftIconVisible_ = v; }
  const std::optional<gfx::AttributedText>& takePhotoTipAttrText() const { return takePhotoTipAttrText_; }
  void setTakePhotoTipAttrText(std::optional<gfx::AttributedText> v) { takePhotoTipAttrText_ = std::move(v); }

  const gfx::Color& previewPhotoTipTextColor() const { return previewPhotoTipTextColor_; }
  void setPreviewPhotoTipTextColor(const gfx::Color& v) { previewPhotoTipTextColor_ = v; }
  const gfx::Color& previewPhotoTipBackgroundColor() const { return previewPhotoTipBackgroundColor_; }
  void setPreviewPhotoTipBackgroundColor(const gfx::Color& v) { previewPhotoTipBackgroundColor_ = v; }
  bool previewPhotoTipLeftIconVisible() const { return previewPhotoTipLeftIconVisible_; }
  void setPreviewPhotoTipLeftIconVisible(bool v) { previewPhotoTipLeftIconVisible_ = v; }
  const std::optional<gfx::AttributedText>& previewPhotoTipAttrText() const { return previewPhotoTipAttrText_; }
  void setPreviewPhotoTipAttrText(std::optional<gfx::AttributedText> v) { previewPhotoTipAttrText_ = std::move(v); }

  long orientation() const { return orientation_; }
  // Accepts any long; only 0, 1 and 2 match a VEKTrelisOrientation value.
  void setOrientation(long v) { orientation_ = v; }
  // Points; nullopt when the host set no margin.
  const std::optional<double>& cameraViewMarginLRInPortraitMode() const { return cameraViewMarginLRInPortraitMode_; }
  // nullopt resets to "no margin set", which the getter then reports as nullopt.
  void setCameraViewMarginLRInPortraitMode(std::optional<double> v) { cameraViewMarginLRInPortraitMode_ = v; }

  // Empty until setLoadImage: a caller tests it before calling, since calling an empty
  // std::function throws std::bad_function_call.
  const LoadImageBlk& loadImage() const { return loadImage_; }
  // Moved in; passing an empty function removes the override again.
  void setLoadImage(LoadImageBlk v) { loadImage_ = std::move(v); }
  // Same rule as loadImage: test before calling, an empty hook throws std::bad_function_call.
  const LoadLocalizedStringBlk& loadLocalizedString() const { return loadLocalizedString_; }
  void setLoadLocalizedString(LoadLocalizedStringBlk v) { loadLocalizedString_ = std::move(v); }

 private:
  // One helper so that the five fields defaulting to this color (primary text, viewfinder, nav bar
  // title and both tip texts) stay in step; it builds a fresh Color on each call.
  static gfx::Color dark() { return gfx::Color::fromHexRGB(0x333333, 1.0); }
  // Shared by the take-photo and preview tip backgrounds, so both start alike; each field still
  // changes on its own.
  static gfx::Color tipBackground() { return gfx::Color::fromHexRGB(0xE0E0E0, 0.8); }

  std::optional<std::string> fontName_;
  gfx::Color pageBackgroundColor_ = gfx::Color::fromHexRGB(0xF6F6F5, 1.0);
  gfx::Color primaryTextColor_ = dark();
  gfx::Color viewfinderColor_ = dark();
  bool flipCameraBtnVisible_ = true;
  bool lightBtnVisible_ = true;
  bool topDescViewVisible_ = true;
  bool tipIconVisible_ = true;
  bool tipViewVisible_ = true;
  bool timerLabelVisible_ = true;
  bool navBarVisible_ = true;
  gfx::Color navBarTitleTextColor_ = dark();
  gfx::Color navBarBackgroundColor_ = gfx::Color::clear();
  std::optional<gfx::AttributedText> navBarAttrTitle_;
  long statusBarStyle_ = 0;
  gfx::Color toolButtonThemeColor_ = gfx::Color::fromHexRGB(0x30B043, 1.0);
  bool takePhotoTipViewVisible_ = true;
  bool takePhotoButtonVisible_ = true;
  gfx::Color takePhotoTipTextColor_ = dark();
  gfx::Color takePhotoTipBackgroundColor_ = tipBackground();
  bool takePhotoTipLeftIconVisible_ = true;
  std::optional<gfx::AttributedText> takePhotoTipAttrText_;
  gfx::Color previewPhotoTipTextColor_ = dark();
  gfx::Color previewPhotoTipBackgroundColor_ = tipBackground();
  bool previewPhotoTipLeftIconVisible_ = true;
  std::optional<gfx::AttributedText> previewPhotoTipAttrText_;
  // Stored as the long 0, the same number a host passes to setOrientation for following the
  // device.
  long orientation_ = VEKTrelisOrientationAuto;
  // No value, not zero: a host margin of 0 is a distinct setting from none.
  std::optional<double> cameraViewMarginLRInPortraitMode_;
  LoadImageBlk loadImage_;
  LoadLocalizedStringBlk loadLocalizedString_;
};
