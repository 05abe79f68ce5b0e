// Shared by the engine and camera benchmarks: the two sets of networks they run on, and the
// timing of the network passes alone.
//
// The passes are timed by wrapping ncnn's Extractor::extract at link time (the program links
// with --wrap for both overloads; see bench/engine/CMakeLists.txt): every extract call the engine
// makes comes here first. Include this header from exactly one source file of a program.
#pragma once

#include <net.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace bench_networks {

// "tiny": the committed fixture networks the shipped assets are made of (test-sized, well under a
// millisecond per pass). "representative": networks of about the real ones' compute (a small
// YOLOv5 detector, a MobileNet-sized quality regressor) made at build time with random weights.
enum class ModelSet { tiny, representative };

inline std::optional<std::vector<char>> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The enciphered detector and quality networks of a set, or nothing when a file is missing.
inline std::optional<std::vector<std::vector<char>>> encipheredModels(ModelSet set) {
  const bool tiny = set == ModelSet::tiny;
  const std::string dir = tiny ? TRELIS_MODEL_FIXTURE_DIR : TRELIS_BENCH_MODEL_DIR;
  auto detector = readFile(dir + (tiny ? "/tiny_detector.model.enc" : "/detector.model.enc"));
  auto quality = readFile(dir + (tiny ? "/tiny_quality.model.enc" : "/quality.model.enc"));
  if (!detector || !quality) return std::nullopt;
  return std::vector<std::vector<char>>{std::move(*detector), std::move(*quality)};
}

inline const char* missingModelsMessage() {
  return "representative networks missing: build the trelis_bench_models target (needs python3)";
}

// Time and allocations inside the passes since the last reset.
struct PassWindow {
  double seconds = 0;
  long long allocations = 0;
};
inline PassWindow passes;
inline int passDepth = 0;
// The program's allocation counter, read around each pass when set.
inline long long (*allocationCount)() = nullptr;

template <class Call>
auto timedPass(Call call) {
  if (passDepth++ > 0) {
    auto value = call();
    --passDepth;
    return value;
  }
  const long long before = allocationCount ? allocationCount() : 0;
  const auto start = std::chrono::steady_clock::now();
  auto value = call();
  passes.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  passes.allocations += (allocationCount ? allocationCount() : 0) - before;
  --passDepth;
  return value;
}

}  // namespace bench_networks

// A member function takes its object as the first argument.
extern "C" {
int __real__ZN4ncnn9Extractor7extractEPKcRNS_3MatEi(ncnn::Extractor* self, const char* name, ncnn::Mat& out, int type);
int __real__ZN4ncnn9Extractor7extractEiRNS_3MatEi(ncnn::Extractor* self, int index, ncnn::Mat& out, int type);

int __wrap__ZN4ncnn9Extractor7extractEPKcRNS_3MatEi(ncnn::Extractor* self, const char* name, ncnn::Mat& out, int type) {
  return bench_networks::timedPass(
      [&] { return __real__ZN4ncnn9Extractor7extractEPKcRNS_3MatEi(self, name, out, type); });
}
int __wrap__ZN4ncnn9Extractor7extractEiRNS_3MatEi(ncnn::Extractor* self, int index, ncnn::Mat& out, int type) {
  return bench_networks::timedPass(
      [&] { return __real__ZN4ncnn9Extractor7extractEiRNS_3MatEi(self, index, out, type); });
}
}
