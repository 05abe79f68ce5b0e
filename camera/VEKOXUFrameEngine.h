#pragma once

#include "engine/trelis_service.h"

#include <memory>
#include <vector>

// What the frame processor needs of the on-device engine. The production engine is
// ukv::TrelisService itself; tests put a scripted engine in its place to get exact scores.
class VEKOXUFrameEngine {
 public:
  virtual ~VEKOXUFrameEngine() = default;
  // Throws the engine's C-string failures ("wrong model_bytes size", "load model error").
  virtual void initialize(const std::vector<std::vector<char>>& modelBytes,
                          const ukv::TrelisServiceConfiguration& configuration) = 0;
  virtual void predict(ncnn::Mat img, ukv::TrelisServiceResult& result) = 0;
  virtual float get_area_ratio(ukv::TrelisServiceResult result, const std::vector<int>& pads, int w, int h) = 0;
};

// The engine service behind the frame processor.
class VEKOXUTrelisEngine final : public VEKOXUFrameEngine {
 public:
  void initialize(const std::vector<std::vector<char>>& modelBytes,
                  const ukv::TrelisServiceConfiguration& configuration) override {
    service_.initialize(modelBytes, configuration);
  }
  void predict(ncnn::Mat img, ukv::TrelisServiceResult& result) override { service_.predict(img, result); }
  float get_area_ratio(ukv::TrelisServiceResult result, const std::vector<int>& pads, int w, int h) override {
    return service_.get_area_ratio(result, pads, w, h);
  }

 private:
  ukv::TrelisService service_;
};
