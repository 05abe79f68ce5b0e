// Card detector: a small three-head YOLOv5 on a 128 x 128 letterbox; reports the best box only.
#pragma once

#include <vector>

#include <mat.h>

#include "engine/bilinear_resize.h"
#include "engine/model.h"
#include "engine/yolo_proposals.h"

namespace ukv::yolo {

class CardDetectionYolov5 : public Model {
 public:
  CardDetectionYolov5();

  // Appends the best proposal's score to `scores` and its left, top, right, bottom (frame
  // pixels, clamped to the frame) to `box`; appends nothing when there is no proposal.
  // One call at a time: the letterbox and the proposals' vector are kept between frames.
  int predict(const ncnn::Mat& img, std::vector<float>& scores, std::vector<float>& box);

  const char* const input_blob = "images";
  const char* const output_blob_8 = "output_8";
  const char* const output_blob_16 = "output_16";
  const char* const output_blob_32 = "output_32";
  float prob_threshold = 0.f;
  float nms_threshold = 0.45f;

 private:
  BilinearResize letterbox_resize_;
  ncnn::Mat letterbox_;
  std::vector<Object> proposals_;
};

}  // namespace ukv::yolo
