// Shared by the camera and model benchmarks: the two pieces of reference work that a frame's cost
// is measured against in the same run, and the spread of those ratios over the rounds.
//
// - ncnn's MobileNetV2 at 224 x 224, timed the way ncnn's own benchmark tool times its networks
//   (default options, weights all zero): a public network, so that figures from different machines
//   can be put side by side;
// - a copy of one 1920 x 1080 4:2:0 camera frame (3,110,400 bytes), the least that any work on
//   the whole frame costs.
//
// Each round of a benchmark runs its own work once and each reference once, interleaved, and the
// ratios are taken round by round: a machine that slows down (other programs, clock changes)
// slows both sides of a ratio alike. Times are the thread's processor time (thread_clock.h). mobilenet_v2.param is the
// ncnn description of torchvision's MobileNetV2 definition (no trained weights), exported with pnnx.
#pragma once

#include <benchmark/benchmark.h>
#include <datareader.h>
#include <net.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine/thread_clock.h"

namespace bench_reference {

class MobileNetV2 {
 public:
  // False when the description cannot be read.
  bool load() {
    if (net_.load_param(TRELIS_PUBLIC_NETWORK_PARAM) != 0) return false;
    net_.load_model(ZeroWeights());
    input_.create(224, 224, 3);
    input_.fill(0.01f);
    return true;
  }
  // One pass, in milliseconds.
  double pass() {
    const double start = bench_clock::threadSeconds();
    ncnn::Extractor ex = net_.create_extractor();
    ex.input(net_.input_indexes().front(), input_);
    ncnn::Mat out;
    ex.extract(net_.output_indexes().front(), out);
    benchmark::DoNotOptimize(out.data);
    return bench_clock::millisecondsSince(start);
  }

 private:
  class ZeroWeights final : public ncnn::DataReader {
   public:
    int scan(const char*, void*) const override { return 0; }
    size_t read(void* buffer, size_t size) const override {
      std::memset(buffer, 0, size);
      return size;
    }
  };
  ncnn::Net net_;
  ncnn::Mat input_;
};

class FrameCopy {
 public:
  static constexpr std::size_t kBytes = 1920 * 1080 * 3 / 2;
  FrameCopy() : from_(kBytes, 0x5a), to_(kBytes) {}
  // One copy, in milliseconds.
  double copy() {
    const double start = bench_clock::threadSeconds();
    std::memcpy(to_.data(), from_.data(), kBytes);
    benchmark::ClobberMemory();
    return bench_clock::millisecondsSince(start);
  }

 private:
  std::vector<unsigned char> from_;
  std::vector<unsigned char> to_;
};

// Values of one figure over the rounds.
class Spread {
 public:
  void reserve(std::size_t rounds) { values_.reserve(rounds); }
  void add(double value) { values_.push_back(value); }
  // As counters <name>_min, <name>_med and <name>_max.
  void report(benchmark::State& state, const std::string& name) {
    if (values_.empty()) return;
    std::sort(values_.begin(), values_.end());
    state.counters[name + "_min"] = values_.front();
    state.counters[name + "_med"] = values_[values_.size() / 2];
    state.counters[name + "_max"] = values_.back();
  }

 private:
  std::vector<double> values_;
};

// A frame's figures round by round, beside the references run in the same round: the frame's
// time and its time outside the network passes, over MobileNetV2's and over the copy's. Reported
// as frame_x_ref, outside_x_ref, outside_x_copy, frame_ms, outside_ms, ref_ms and copy_ms.
class FrameFigures {
 public:
  explicit FrameFigures(const benchmark::State& state) {
    for (Spread* spread : spreads()) spread->reserve(static_cast<std::size_t>(state.max_iterations));
  }
  // A round of frames run back to back, without the references: the times alone.
  void add(double frameMs, double outsideMs) {
    frame_.add(frameMs);
    outside_.add(outsideMs);
  }
  void add(double frameMs, double outsideMs, double refMs, double copyMs) {
    frameRatio_.add(frameMs / refMs);
    outsideRatio_.add(outsideMs / refMs);
    outsideCopyRatio_.add(outsideMs / copyMs);
    frame_.add(frameMs);
    outside_.add(outsideMs);
    ref_.add(refMs);
    copy_.add(copyMs);
  }
  void report(benchmark::State& state) {
    frameRatio_.report(state, "frame_x_ref");
    outsideRatio_.report(state, "outside_x_ref");
    outsideCopyRatio_.report(state, "outside_x_copy");
    frame_.report(state, "frame_ms");
    outside_.report(state, "outside_ms");
    ref_.report(state, "ref_ms");
    copy_.report(state, "copy_ms");
  }

 private:
  std::vector<Spread*> spreads() {
    return {&frameRatio_, &outsideRatio_, &outsideCopyRatio_, &frame_, &outside_, &ref_, &copy_};
  }
  Spread frameRatio_, outsideRatio_, outsideCopyRatio_, frame_, outside_, ref_, copy_;
};

}  // namespace bench_reference
