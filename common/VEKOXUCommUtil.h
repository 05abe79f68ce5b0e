#pragma once

#include "platform/foundation/bundle.h"
#include "platform/graphics/image.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/button.h"
#include "platform/ui/layout_constraint.h"

#include <memory>
#include <optional>
#include <string>

namespace media {
class AudioPlayer;
}

// Shared helpers of the component's screens.
//
// Class methods: localisation (the language folder, resolved once and cached), texts and images
// from the resource bundle with the host's overrides applied last, and the device locale.
// Instances: the voice-prompt player (the scan screen owns one).
// The layout and style helpers are declared further down.
class VEKOXUCommUtil {
 public:
  // ---- Localisation, resources and sound ----

  // Language and country code of the current locale, "en_US"; just the language code when the
  // locale names no country.
  static std::string currLocale();
  // The device's first preferred language as "language[-Script]" (zh-Hans-CN gives zh-Hans,
  // en-GB gives en); nullopt when the device lists none.
  static std::optional<std::string> currLanguageKey();
  // Resolves the language folder of a resource bundle: the device language when the bundle has
  // it, else "en" when present, else the first folder; empty text when there is none. Never
  // cached: see currLanForBundle.
  static std::string loadLanFromBundle(const std::shared_ptr<fnd::Bundle>& bundle);
  // The cached language folder name, resolved on the first call after start or resetLanCache().
  static std::string currLanForBundle(const std::shared_ptr<fnd::Bundle>& bundle);
  static void resetLanCache();
  // The text for the key in the language folder (the host's forced folder when it set one): the
  // key itself when the folder lacks it, nullopt when there is no folder; then the host's
  // override, when set, has the last word.
  static std::optional<std::string> localStrForKey(const std::string& key);
  // The image of that name in the resource bundle, or nullptr; then the host's override, when
  // set, has the last word.
  static gfx::ImagePtr imgWithName(const std::string& name);
  // YES when the sound output is muted. There is no sound device here, so never.
  static bool isSilent() { return false; }

  VEKOXUCommUtil() = default;

  float volume() const { return volume_; }
  // Also sets the current player's volume.
  void setVolume(float volume);
  void configPlayerVolume(float volume) { setVolume(volume); }
  bool isPlaying() const;
  // Plays the named file of the voice folder of the current language from its start, stopping a
  // prompt that is playing; nothing for nullopt, no player when the file cannot be played.
  void playAudio(const std::optional<std::string>& fileName);
  const std::shared_ptr<media::AudioPlayer>& audioPlayer() const { return audioPlayer_; }
  void setAudioPlayer(std::shared_ptr<media::AudioPlayer> player) { audioPlayer_ = std::move(player); }

 private:
  // The folder texts and the voice prompt come from: the host's forced folder, else the cached one.
  static std::string languageFolderInUse(const std::shared_ptr<fnd::Bundle>& bundle);

  float volume_ = 0.5f;
  std::shared_ptr<media::AudioPlayer> audioPlayer_;

 public:
  // ---- Layout and style helpers ----
  // (main thread; the host's UI settings are read at each call)

  // view.edge = superview's safe-area edge + constant, not yet active; nullptr without a view or
  // superview.
  static ui::LayoutConstraintPtr topContraintOf(const ui::View* view, const ui::View* toSV, double constant);
  static ui::LayoutConstraintPtr leftContraintOf(const ui::View* view, const ui::View* toSV, double constant);
  static ui::LayoutConstraintPtr rightContraintOf(const ui::View* view, const ui::View* toSV, double constant);
  static ui::LayoutConstraintPtr bottomContraintOf(const ui::View* view, const ui::View* toSV, double constant);

  // 0xRRGGBB (bits above the lowest 24 ignored) with the given alpha.
  static gfx::Color colorWithHexRGB(long rgb, double alpha);
  // The host's font when it names one the system has (the bold flag is then ignored), else the
  // system font, bold or regular.
  static gfx::Font fontWithSize(double size, bool isBold);
  // A picture of the size in points filled with the colour, at the main screen's scale.
  static gfx::ImagePtr imgWithColor(const gfx::Color& color, gfx::Size size);
  // The tool bars' buttons in the host's theme colour: filled, outlined, image above title.
  static std::shared_ptr<ui::Button> buttonWithTitle(const std::string& title);
  static std::shared_ptr<ui::Button> borderButtonWithTitle(const std::string& title);
  static std::shared_ptr<ui::Button> porButtonWithTitle(const std::string& title, const gfx::ImagePtr& img);
  // Size and insets of an image-above-title button for the title's and the image's sizes.
  struct PorButtonMetrics {
    gfx::Size size;
    gfx::EdgeInsets titleInsets;
    gfx::EdgeInsets imageInsets;
  };
  static PorButtonMetrics porButtonMetrics(gfx::Size titleSize, gfx::Size imageSize);

  // The main screen in points as (shorter side, longer side); (0, 0) without a main screen.
  static gfx::Size currScreenSize();
  // Whether pages are laid out in portrait: by the device when it is upright or on its side,
  // else by the interface.
  static bool isPortraitOrientation();
  // The camera preview's orientation (1 to 4) for the current interface and device.
  static long videoOrientation();
};
