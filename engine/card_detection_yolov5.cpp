#include "engine/card_detection_yolov5.h"

#include "engine/yolo_proposals.h"

namespace ukv::yolo {
namespace {

struct Head {
  int stride;
  float anchors[6];
};

constexpr Head heads[3] = {
    {8, {10.f, 13.f, 16.f, 30.f, 33.f, 23.f}},
    {16, {30.f, 61.f, 62.f, 45.f, 59.f, 119.f}},
    {32, {116.f, 90.f, 156.f, 198.f, 373.f, 326.f}},
};

}  // namespace

CardDetectionYolov5::CardDetectionYolov5() : Model(128, {0.f, 0.f, 0.f}, {1 / 255.f, 1 / 255.f, 1 / 255.f}) {}

int CardDetectionYolov5::predict(const ncnn::Mat& img, std::vector<float>& scores, std::vector<float>& box) {
  const int w = img.w;
  const int h = img.h;
  const Letterbox letterbox = letterbox_for(w, h, target_size);
  // A frame beyond 128:1 loses its shorter side entirely: there is nothing to look at.
  if (letterbox.resized_w <= 0 || letterbox.resized_h <= 0 || img.c != static_cast<int>(mean_vals.size())) {
    return 0;
  }
  // The letterbox in one pass over the frame, normalised as it is written (what ncnn's resize,
  // border and normalisation helpers give one after the other, up to float rounding, without
  // their three passes and the layers they build on every call), into memory kept between frames.
  const BilinearResize::Normalization normalization{mean_vals.data(), norm_vals.data()};
  ncnn::Mat& in_pad = letterbox_;
  letterbox_input(img, letterbox, normalization, letterbox_resize_, in_pad);
  if (in_pad.empty()) return 0;

  ncnn::Extractor ex = net.create_extractor();
  ex.input(input_blob, in_pad);
  const char* const output_blobs[3] = {output_blob_8, output_blob_16, output_blob_32};
  // Kept between frames, so that the proposals of a frame find their room already made.
  std::vector<Object>& proposals = proposals_;
  proposals.clear();
  for (int head = 0; head < 3; ++head) {
    ncnn::Mat out;
    ex.extract(output_blobs[head], out);
    // A matrix over the table's own numbers (read only), not a copy.
    const ncnn::Mat anchors(6, const_cast<float*>(heads[head].anchors));
    generate_proposals(anchors, heads[head].stride, in_pad, out, prob_threshold, proposals);
  }
  if (proposals.empty()) return 0;
  // Only the best box is reported, and suppression over a score-sorted list always keeps its
  // first entry before comparing anything: sorting every proposal (all of them, with a zero
  // threshold) and suppressing would cost more than the rest of the call and change nothing. The
  // first proposal of the sort is found without sorting.
  const Object& best = proposals[top_proposal(proposals)];
  const auto corners = map_to_frame(best, letterbox, w, h);
  scores.push_back(best.prob);
  box.insert(box.end(), corners.begin(), corners.end());
  return 0;
}

}  // namespace ukv::yolo
