#include "camera/VEKOXUModelAssets.h"

#include <filesystem>
#include <string_view>
#include <utility>

#include "common/VEKAssets.h"
#include "engine/encryption.h"
#include "engine/model.h"
#include "engine/model_container.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/thread_annotations.h"

namespace {

struct State {
  fnd::Mutex mutex;
  VEKOXUModelAssets::EngineFactory engineFactory GUARDED_BY(mutex);
  VEKOXUModelAssets::AssetReader assetReader GUARDED_BY(mutex);
  // The content of the last pair of assets the on-device engine loaded.
  std::optional<std::size_t> loadedFingerprint GUARDED_BY(mutex);
  // The engine that load made, until a camera start takes it.
  std::shared_ptr<VEKOXUFrameEngine> checkedEngine GUARDED_BY(mutex);
};

State& state() {
  static State instance;
  return instance;
}

std::size_t fingerprintOf(const std::vector<std::vector<char>>& buffers) {
  std::size_t seed = 0;
  for (const auto& buffer : buffers) {
    const std::size_t hash = std::hash<std::string_view>{}(std::string_view(buffer.data(), buffer.size()));
    seed ^= hash + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
  }
  return seed;
}

// Where the component looked for its resource bundle, for a message that says what is missing.
std::string missingBundleProblem() {
  if (const auto resources = fnd::Bundle::resources()) {
    return "the resource bundle " + (resources->bundlePath() / "Assets.bundle").string() + " does not exist";
  }
  return fnd::Bundle::missingResourcesReason();
}

// Whether one enciphered container loads on its own into a network, as the engine loads each of
// the pair. Asked only once the pair failed, to name the one at fault: the engine tells either
// failure alike. Loaded from its two fields, so the engine's line with the container's lengths is
// not printed a second time; ncnn tells again what it cannot read.
bool loadsOnItsOwn(const std::vector<char>& enciphered) {
  std::vector<char> plain;
  Encryption encryption;
  if (encryption.decrypt(enciphered, plain) != 0) return false;
  const auto fields = ukv::parse_model_container(plain);
  if (!fields) return false;
  const std::vector<char> param(fields->param.begin(), fields->param.end());
  const std::vector<char> weights(fields->weights, fields->weights + fields->bin_len);
  Model model;
  return model.load_from_memory(param, weights) == 0;
}

// The pair's refusal, naming the asset that does not load when the check above finds it.
std::string refusalOf(const VEKOXUModelAssets::Bytes& assets, const std::string& failure) {
  const char* names[] = {VEKOXUModelAssets::kDetectorAssetName, VEKOXUModelAssets::kQualityAssetName};
  std::vector<std::string> damaged;
  for (std::size_t i = 0; i < assets.buffers.size() && i < std::size(names); ++i) {
    if (!loadsOnItsOwn(assets.buffers[i])) damaged.push_back(names[i]);
  }
  const std::string where = assets.folder.empty() ? "" : " in " + assets.folder;
  if (damaged.size() == 1) {
    const std::string file = damaged.front() + ".data";
    const std::string path = assets.folder.empty() ? file : (std::filesystem::path(assets.folder) / file).string();
    return "the model asset " + path + " does not load (" + failure + "): it is damaged";
  }
  const std::string pair = std::string("the model assets ") + names[0] + ".data and " + names[1] + ".data" + where +
                           " do not load (" + failure + ")";
  return damaged.empty() ? pair + ", though each loads on its own" : pair + ": both are damaged";
}

}  // namespace

VEKOXUModelAssets::Bytes VEKOXUModelAssets::read() {
  AssetReader reader;
  {
    auto& s = state();
    fnd::MutexLock lock(s.mutex);
    reader = s.assetReader;
  }
  Bytes result;
  const auto bundle = reader ? nullptr : VEKAssets().bundle();
  if (bundle) result.folder = bundle->bundlePath().string();
  for (const char* name : {kDetectorAssetName, kQualityAssetName}) {
    std::optional<std::string> bytes;
    std::string failure;
    std::string file = std::string(name) + ".data";
    if (reader) {
      bytes = reader(name);
      failure = "is missing";
    } else if (bundle) {
      auto asset = bundle->dataAsset(name);
      bytes = std::move(asset.bytes);
      failure = std::move(asset.failure);
      file = (bundle->bundlePath() / file).string();
    } else if (!result.problem) {
      result.problem = missingBundleProblem();
    }
    if (bytes) {
      result.buffers.emplace_back(bytes->begin(), bytes->end());
      continue;
    }
    result.buffers.emplace_back();
    if (!result.problem) result.problem = "the model asset " + file + " " + failure;
  }
  return result;
}

std::shared_ptr<VEKOXUFrameEngine> VEKOXUModelAssets::makeEngine() {
  EngineFactory factory;
  {
    auto& s = state();
    fnd::MutexLock lock(s.mutex);
    factory = s.engineFactory;
  }
  return factory ? factory() : std::make_shared<VEKOXUTrelisEngine>();
}

std::optional<std::string> VEKOXUModelAssets::load(VEKOXUFrameEngine& engine,
                                                   const std::vector<std::vector<char>>& buffers) {
  ukv::TrelisServiceConfiguration configuration;
  configuration.use_detection = true;
  configuration.models_encrypted = true;
  configuration.extra_text.clear();
  configuration.card_min_score = 0.773131f;
  // The engine reports a bad model by throwing a C string.
  try {
    engine.initialize(buffers, configuration);
  } catch (const char* text) {
    return text ? text : "load model error";
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "load model error";
  }
  return std::nullopt;
}

std::optional<std::string> VEKOXUModelAssets::setUpProblem() {
  Bytes assets = read();
  if (assets.problem) return assets.problem;

  auto& s = state();
  bool onDeviceEngine = false;
  const std::size_t fingerprint = fingerprintOf(assets.buffers);
  {
    fnd::MutexLock lock(s.mutex);
    onDeviceEngine = !s.engineFactory;
    if (onDeviceEngine && s.loadedFingerprint == fingerprint) return std::nullopt;
  }
  const auto engine = makeEngine();
  if (!engine) return "no engine to load the model assets into";
  if (const auto failure = load(*engine, assets.buffers)) return refusalOf(assets, *failure);
  if (onDeviceEngine) {
    fnd::MutexLock lock(s.mutex);
    s.loadedFingerprint = fingerprint;
    s.checkedEngine = engine;
  }
  return std::nullopt;
}

std::shared_ptr<VEKOXUFrameEngine> VEKOXUModelAssets::takeCheckedEngine(const Bytes& assets) {
  if (assets.problem) return nullptr;
  const std::size_t fingerprint = fingerprintOf(assets.buffers);
  auto& s = state();
  fnd::MutexLock lock(s.mutex);
  if (s.engineFactory || s.loadedFingerprint != fingerprint) return nullptr;
  return std::exchange(s.checkedEngine, nullptr);
}

void VEKOXUModelAssets::setEngineFactory(EngineFactory factory) {
  auto& s = state();
  fnd::MutexLock lock(s.mutex);
  s.engineFactory = std::move(factory);
}

void VEKOXUModelAssets::setAssetReader(AssetReader reader) {
  auto& s = state();
  fnd::MutexLock lock(s.mutex);
  s.assetReader = std::move(reader);
}
