// The engine's entry point: deciphers and loads the two networks, then judges one RGB frame at
// a time (is a card there, where, how large, how close to the edges, how sharp).
#pragma once

#include <vector>

#include <mat.h>

#include "engine/card_detection_yolov5.h"
#include "engine/quality_model_mobilenet.h"
#include "engine/trelis_service_types.h"

namespace ukv {

class TrelisService {
 public:
  TrelisService() = default;
  TrelisService(const TrelisService&) = delete;
  TrelisService& operator=(const TrelisService&) = delete;

  // model_bytes: detector container, then quality container. Throws the C strings
  // "wrong model_bytes size" and "load model error".
  void initialize(const std::vector<std::vector<char>>& model_bytes, const TrelisServiceConfiguration& cfg);
  // img: three channels, red green blue, 0-255 floats. The outcome is in result.status.
  // One call at a time: the outputs' vectors are kept between frames.
  void predict(ncnn::Mat img, TrelisServiceResult& result);
  // The card's share of the frame area inside the margins (left, top, right, bottom).
  float get_area_ratio(TrelisServiceResult result, const std::vector<int>& pads, int w, int h);

  const TrelisServiceConfiguration& configuration() const { return config; }

 private:
  yolo::CardDetectionYolov5 detector;
  mobilenet::QualityModelMobilenet quality_model;
  TrelisServiceConfiguration config;
  std::vector<float> scores_;
  std::vector<float> box_;
  std::vector<float> quality_;
};

}  // namespace ukv
