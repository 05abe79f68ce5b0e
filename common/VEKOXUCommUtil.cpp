/*
 * Resolves which language folder of the resource bundle to use and caches that name under a mutex.
 * Texts, images and voice prompts are then read from the bundle using that folder. Where the
 * host's UI settings provide an override, it is applied after the bundle lookup and receives the
 * bundle's result. Every lookup goes through languageFolderInUse, which resolves the cache first,
 * so the cached name is always the device's answer even when the host forces a folder.
 */
#include "common/VEKOXUCommUtil.h"

#include "common/VEKAssets.h"
#include "common/VEKTrelisInternalConfig.h"

#include "platform/foundation/locale.h"
#include "platform/media/audio_player.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <vector>

namespace {

constexpr const char* kLanguageBundleName = "VEKOXULanguageString.bundle";
constexpr const char* kAudioBundleName = "VEKOXUAudio.bundle";
constexpr const char* kFolderSuffix = ".lproj";

// The resolved language folder (without ".lproj"); nullopt until resolved.
struct LanguageCache {
  std::mutex mutex;
  // An engaged optional holding empty text is still a result and is kept until resetLanCache.
  std::optional<std::string> vekOxuFinalLan;
};

LanguageCache& languageCache() {
  static LanguageCache cache;
  return cache;
}

std::shared_ptr<VEKTrelisUIConfig> hostUIConfig() {
  auto config = VEKTrelisInternalConfig::shareConfig()->originConfig();
  return config ? config->uiConfig() : nullptr;
}

// Entry names directly inside a folder, hidden ones skipped, in name order so that the fallback
// folder does not depend on the file system.
std::vector<std::string> listFolder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  // With the error_code forms, a missing or unreadable folder gives an empty list, and an error
  // part-way stops the walk with the names gathered so far.
  std::filesystem::directory_iterator it(folder, ec);
  for (const std::filesystem::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (!name.empty() && name.front() != '.') {
      names.push_back(std::move(name));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string withoutFolderSuffix(std::string name) {
  const std::string suffix = kFolderSuffix;
  // Erases every occurrence, not only a trailing one: "fr.lproj" gives "fr", and a name without
  // the suffix comes back as it is.
  for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at)) {
    name.erase(at, suffix.size());
  }
  return name;
}

}  // namespace

std::string VEKOXUCommUtil::currLocale() {
  const auto locale = fnd::Locale::current();
  const auto country = locale.countryCode();
  // For example, language "en" and country "US" give "en_US".
  return country ? locale.languageCode() + "_" + *country : locale.languageCode();
}

std::optional<std::string> VEKOXUCommUtil::currLanguageKey() {
  const auto languages = fnd::Locale::preferredLanguages();
  if (languages.empty()) {
    return std::nullopt;
  }
  const auto parts = fnd::parseLocaleIdentifier(languages.front());
  return parts.script.empty() ? parts.language : parts.language + "-" + parts.script;
}

std::string VEKOXUCommUtil::loadLanFromBundle(const std::shared_ptr<fnd::Bundle>& bundle) {
  const std::string key = currLanguageKey().value_or("en");
  const std::string target = key + kFolderSuffix;
  if (!bundle) {
    return {};
  }
  const auto names = listFolder(bundle->bundlePath() / kLanguageBundleName);
  bool sawEnglish = false;
  for (const auto& name : names) {
    // A match wins wherever it falls in the list, because English is only remembered while
    // scanning and checked afterwards.
    if (name == target) {
      return key;
    }
    sawEnglish = sawEnglish || name == "en.lproj";
  }
  if (sawEnglish) {
    return "en";
  }
  // The first name in sorted order may be any entry, not only a ".lproj" folder; such a name is
  // returned unchanged.
  return names.empty() ? std::string() : withoutFolderSuffix(names.front());
}

std::string VEKOXUCommUtil::currLanForBundle(const std::shared_ptr<fnd::Bundle>& bundle) {
  auto& cache = languageCache();
  // The mutex stays held while the folder is resolved, so concurrent first callers wait and only
  // one of them reads the bundle.
  std::lock_guard lock(cache.mutex);
  if (!cache.vekOxuFinalLan) {
    // Whichever bundle the first call passes decides the name. A null bundle here caches empty
    // text until resetLanCache().
    cache.vekOxuFinalLan = loadLanFromBundle(bundle);
  }
  return *cache.vekOxuFinalLan;
}

void VEKOXUCommUtil::resetLanCache() {
  auto& cache = languageCache();
  std::lock_guard lock(cache.mutex);
  cache.vekOxuFinalLan.reset();
}

std::string VEKOXUCommUtil::languageFolderInUse(const std::shared_ptr<fnd::Bundle>& bundle) {
  // Resolved (and cached) even when the host forces a folder, so that the cache always holds the
  // device's answer.
  std::string lang = currLanForBundle(bundle);
  auto config = VEKTrelisInternalConfig::shareConfig()->originConfig();
  if (config && config->languageLprojName()) {
    lang = *config->languageLprojName();
  }
  return lang;
}

std::optional<std::string> VEKOXUCommUtil::localStrForKey(const std::string& key) {
  auto bundle = VEKAssets().bundle();
  const std::string lang = languageFolderInUse(bundle);

  std::optional<std::string> value;
  if (bundle) {
    // With a folder name of "en", for example, this opens
    // <bundle>/VEKOXULanguageString.bundle/en.lproj. If that folder cannot be opened, value stays
    // nullopt.
    auto folder = fnd::Bundle::open(bundle->bundlePath() / kLanguageBundleName / (lang + kFolderSuffix));
    if (folder) {
      value = folder->localizedString(key);
    }
  }
  auto uiConfig = hostUIConfig();
  if (uiConfig && uiConfig->loadLocalizedString()) {
    // The override receives the key, the bundle's text (possibly nullopt) and the folder name, and
    // its answer replaces the bundle's text.
    return uiConfig->loadLocalizedString()(key, value, lang);
  }
  return value;
}

gfx::ImagePtr VEKOXUCommUtil::imgWithName(const std::string& name) {
  auto image = VEKAssets::imageNamed(name, VEKAssets().bundle());
  auto uiConfig = hostUIConfig();
  if (uiConfig && uiConfig->loadImage()) {
    return uiConfig->loadImage()(name, image);
  }
  return image;
}

void VEKOXUCommUtil::setVolume(float volume) {
  // Stored so that a player created later by playAudio starts at this volume.
  volume_ = volume;
  if (audioPlayer_) {
    audioPlayer_->setVolume(volume);
  }
}

bool VEKOXUCommUtil::isPlaying() const { return audioPlayer_ && audioPlayer_->isPlaying(); }

void VEKOXUCommUtil::playAudio(const std::optional<std::string>& fileName) {
  if (!fileName) {
    // Returns before stopping anything, so a prompt that is already playing goes on.
    return;
  }
  auto bundle = VEKAssets().bundle();
  const std::string lang = languageFolderInUse(bundle);
  if (audioPlayer_) {
    audioPlayer_->stop();
  }
  // The old player is dropped even when no new one can be made, so isPlaying() becomes false after
  // a failed play.
  audioPlayer_.reset();
  if (!bundle) {
    return;
  }
  const auto path = bundle->bundlePath() / kAudioBundleName / (lang + kFolderSuffix) / *fileName;
  audioPlayer_ = media::AudioPlayer::createWithContentsOfFile(path);
  if (audioPlayer_) {
    // The stored volume is set before play() so the prompt never starts at the player's own
    // default.
    audioPlayer_->setVolume(volume_);
    audioPlayer_->play();
  }
}
