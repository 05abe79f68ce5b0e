// Shared by the engine and camera benchmarks: the two sets of networks they run on, and the timing
// of the network passes alone.
//
// The passes are timed by wrapping ncnn's Extractor::extract at link time, and the extractors' set-up
// by wrapping Net::create_extractor (the program links with --wrap for these; see
// TRELIS_NETWORK_WRAPS in bench/CMakeLists.txt): every such call the engine makes comes here
// first. Include this header from exactly one source file of a program.
#pragma once

#include <net.h>

#include "bench/engine/allocation_count.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace bench_networks {

// "tiny": the committed test fixtures (tools/model_fixtures; test-sized, well under a millisecond
// per pass), not the shipped networks. "representative": networks of about the real ones' compute (a small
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

// Time and allocations inside wrapped calls since the last reset.
struct PassWindow {
  double seconds = 0;
  long long allocations = 0;
};
// The network passes (extract).
inline PassWindow passes;
// Calls into ncnn's helpers outside the passes: setting up an extractor here, and whatever else
// a program wraps.
inline PassWindow helpers;
inline int wrapDepth = 0;

// Runs call inside window; a wrapped call made from inside another counts only in the outer one.
// The result is returned straight from the call (no copy: ncnn's extractor copies allocate).
class WindowScope {
 public:
  explicit WindowScope(PassWindow& window)
      : window_(window),
        outermost_(wrapDepth++ == 0),
        allocationsBefore_(bench_allocations::current()),
        start_(std::chrono::steady_clock::now()) {}
  ~WindowScope() {
    --wrapDepth;
    if (!outermost_) return;
    window_.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    window_.allocations += bench_allocations::current() - allocationsBefore_;
  }
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;

 private:
  PassWindow& window_;
  bool outermost_;
  long long allocationsBefore_;
  std::chrono::steady_clock::time_point start_;
};

template <class Call>
auto timedCall(PassWindow& window, Call call) {
  WindowScope scope(window);
  return call();
}

template <class Call>
auto timedPass(Call call) {
  return timedCall(passes, call);
}

inline void resetWindows() {
  passes = {};
  helpers = {};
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

ncnn::Extractor __real__ZNK4ncnn3Net16create_extractorEv(const ncnn::Net* self);
ncnn::Extractor __wrap__ZNK4ncnn3Net16create_extractorEv(const ncnn::Net* self) {
  return bench_networks::timedCall(bench_networks::helpers,
                                   [&] { return __real__ZNK4ncnn3Net16create_extractorEv(self); });
}
}
