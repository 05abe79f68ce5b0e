// The detector's steps around the network: the letterbox, decoding of one head, ordering,
// suppression and mapping back to the frame.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include <mat.h>

#include "engine/bilinear_resize.h"

namespace ukv::yolo {

// One proposal, in pixels of the network input.
struct Object {
  float x;
  float y;
  float width;
  float height;
  int label;
  float prob;
};

// Where a w x h frame lands in the network input: scaled by `scale` to resized_w x resized_h,
// then padded to whole multiples of 128.
struct Letterbox {
  float scale = 1.f;
  int resized_w = 0;
  int resized_h = 0;
  int top = 0;
  int bottom = 0;
  int left = 0;
  int right = 0;
};

inline constexpr int letterbox_stride = 128;
inline constexpr float letterbox_border_value = 128.f;

Letterbox letterbox_for(int w, int h, int target_size);

// The network's input for a frame of planar floats: the frame resized into the letterbox (ncnn's
// bilinear taps), the rest letterbox_border_value, every sample then normalised with the given
// per-channel constants; in one pass, into `out`, whose memory is reused when it has the shape
// already. Empty for a frame that is not three planes of floats.
void letterbox_input(const ncnn::Mat& img, const Letterbox& letterbox,
                     const BilinearResize::Normalization& normalization, BilinearResize& resize, ncnn::Mat& out);

// Decodes one head (channel per anchor, row per grid cell: tx ty tw th objectness logits...)
// and appends every proposal whose score reaches prob_threshold. Blobs that do not have that
// layout contribute nothing.
void generate_proposals(const ncnn::Mat& anchors, int stride, const ncnn::Mat& in_pad, const ncnn::Mat& feat_blob,
                        float prob_threshold, std::vector<Object>& objects);

// Hoare partition with a middle pivot; descending by prob; not stable.
void qsort_descent_inplace(std::vector<Object>& objects, int left, int right);

// Position of the proposal that qsort_descent_inplace(objects, 0, size - 1) places first, without
// sorting the rest; `objects` may be reordered. Its size must not be zero.
std::size_t top_proposal(std::vector<Object>& objects);

// Positions of the proposals kept by non-maximum suppression over a sorted list.
std::vector<int> nms_sorted_bboxes(const std::vector<Object>& objects, float nms_threshold);

// left, top, right, bottom in frame pixels, clamped to [0, w - 1] and [0, h - 1].
std::array<float, 4> map_to_frame(const Object& object, const Letterbox& letterbox, int w, int h);

}  // namespace ukv::yolo
