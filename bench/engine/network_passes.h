// Shared by the benchmarks that run the engine: the two sets of test networks, and the time and
// heap allocations spent inside ncnn, told apart from the engine's own.
//
// The network passes (Extractor::extract) and every other ncnn function the engine or the frame
// processor calls (extractor set-up, input and teardown, the resize, border and normalisation
// helpers, the frame matrix) are wrapped at link time: the program links with --wrap for each
// (TRELIS_NCNN_WRAPS in bench/CMakeLists.txt), so every such call comes here first. Include this
// header from exactly one source file of a program.
#pragma once

#include <net.h>

#include "tests/support/allocation_counter.h"
#include "bench/engine/thread_clock.h"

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

// Time (the thread's processor time) and allocations inside wrapped calls since the last reset.
struct PassWindow {
  double seconds = 0;
  long long allocations = 0;
};
// The network passes (extract).
inline PassWindow passes;
// Every other wrapped call into ncnn.
inline PassWindow helpers;
inline int wrapDepth = 0;

// Runs call inside window; a wrapped call made from inside another counts only in the outer one.
// The result is returned straight from the call (no copy: ncnn's extractor copies allocate).
// Allocations are the calling thread's (ncnn is built without OpenMP: all its work runs there), so
// that what another thread allocates meanwhile is not taken for ncnn's.
class WindowScope {
 public:
  explicit WindowScope(PassWindow& window)
      : window_(window),
        outermost_(wrapDepth++ == 0),
        allocationsBefore_(test_support::threadAllocationCount()),
        start_(bench_clock::threadSeconds()) {}
  ~WindowScope() {
    --wrapDepth;
    if (!outermost_) return;
    window_.seconds += bench_clock::threadSeconds() - start_;
    window_.allocations += test_support::threadAllocationCount() - allocationsBefore_;
  }
  WindowScope(const WindowScope&) = delete;
  WindowScope& operator=(const WindowScope&) = delete;

 private:
  PassWindow& window_;
  bool outermost_;
  long long allocationsBefore_;
  double start_;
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

// Every allocation inside ncnn so far: the passes' and the helpers'.
inline long long allocations() { return passes.allocations + helpers.allocations; }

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

using ncnn::Mat;
using ncnn::Option;
#define TRELIS_NCNN_HELPER(call) bench_networks::timedCall(bench_networks::helpers, [&] { return call; })

void __real__ZN4ncnn15resize_bilinearERKNS_3MatERS0_iiRKNS_6OptionE(const Mat&, Mat&, int, int, const Option&);
void __wrap__ZN4ncnn15resize_bilinearERKNS_3MatERS0_iiRKNS_6OptionE(const Mat& in, Mat& out, int w, int h,
                                                                    const Option& opt) {
  TRELIS_NCNN_HELPER((__real__ZN4ncnn15resize_bilinearERKNS_3MatERS0_iiRKNS_6OptionE(in, out, w, h, opt), 0));
}
void __real__ZN4ncnn16copy_make_borderERKNS_3MatERS0_iiiiifRKNS_6OptionE(const Mat&, Mat&, int, int, int, int, int,
                                                                         float, const Option&);
void __wrap__ZN4ncnn16copy_make_borderERKNS_3MatERS0_iiiiifRKNS_6OptionE(const Mat& in, Mat& out, int top, int bottom,
                                                                         int left, int right, int type, float value,
                                                                         const Option& opt) {
  TRELIS_NCNN_HELPER((__real__ZN4ncnn16copy_make_borderERKNS_3MatERS0_iiiiifRKNS_6OptionE(in, out, top, bottom, left,
                                                                                          right, type, value, opt),
                      0));
}
void __real__ZN4ncnn15copy_cut_borderERKNS_3MatERS0_iiiiRKNS_6OptionE(const Mat&, Mat&, int, int, int, int,
                                                                      const Option&);
void __wrap__ZN4ncnn15copy_cut_borderERKNS_3MatERS0_iiiiRKNS_6OptionE(const Mat& in, Mat& out, int top, int bottom,
                                                                      int left, int right, const Option& opt) {
  TRELIS_NCNN_HELPER(
      (__real__ZN4ncnn15copy_cut_borderERKNS_3MatERS0_iiiiRKNS_6OptionE(in, out, top, bottom, left, right, opt), 0));
}
void __real__ZN4ncnn3Mat24substract_mean_normalizeEPKfS2_(Mat*, const float*, const float*);
void __wrap__ZN4ncnn3Mat24substract_mean_normalizeEPKfS2_(Mat* self, const float* mean, const float* norm) {
  TRELIS_NCNN_HELPER((__real__ZN4ncnn3Mat24substract_mean_normalizeEPKfS2_(self, mean, norm), 0));
}
int __real__ZN4ncnn9Extractor5inputEPKcRKNS_3MatE(ncnn::Extractor*, const char*, const Mat&);
int __wrap__ZN4ncnn9Extractor5inputEPKcRKNS_3MatE(ncnn::Extractor* self, const char* name, const Mat& in) {
  return TRELIS_NCNN_HELPER(__real__ZN4ncnn9Extractor5inputEPKcRKNS_3MatE(self, name, in));
}
int __real__ZN4ncnn9Extractor5inputEiRKNS_3MatE(ncnn::Extractor*, int, const Mat&);
int __wrap__ZN4ncnn9Extractor5inputEiRKNS_3MatE(ncnn::Extractor* self, int index, const Mat& in) {
  return TRELIS_NCNN_HELPER(__real__ZN4ncnn9Extractor5inputEiRKNS_3MatE(self, index, in));
}
void __real__ZN4ncnn9ExtractorD1Ev(ncnn::Extractor*);
void __wrap__ZN4ncnn9ExtractorD1Ev(ncnn::Extractor* self) {
  TRELIS_NCNN_HELPER((__real__ZN4ncnn9ExtractorD1Ev(self), 0));
}
Mat __real__ZN4ncnn3Mat11from_pixelsEPKhiiiPNS_9AllocatorE(const unsigned char*, int, int, int, ncnn::Allocator*);
Mat __wrap__ZN4ncnn3Mat11from_pixelsEPKhiiiPNS_9AllocatorE(const unsigned char* pixels, int type, int w, int h,
                                                           ncnn::Allocator* allocator) {
  return TRELIS_NCNN_HELPER(__real__ZN4ncnn3Mat11from_pixelsEPKhiiiPNS_9AllocatorE(pixels, type, w, h, allocator));
}
#undef TRELIS_NCNN_HELPER
}
