#include "engine/yolo_proposals.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

namespace ukv::yolo {
namespace {

float sigmoid(float v) { return 1.f / (1.f + std::exp(-v)); }

float intersection_area(const Object& a, const Object& b) {
  if (a.x > b.x + b.width || b.x > a.x + a.width || a.y > b.y + b.height || b.y > a.y + a.height) {
    return 0.f;
  }
  const float inter_width = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float inter_height = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return inter_width * inter_height;
}

// max(0, min(upper, v)) with a NaN staying NaN.
float clamp_keep_nan(float v, float upper) {
  if (std::isnan(v)) return v;
  return std::max(0.f, std::min(upper, v));
}

}  // namespace

Letterbox letterbox_for(int w, int h, int target_size) {
  Letterbox box;
  box.resized_w = w;
  box.resized_h = h;
  if (w != 0 && h != 0) {
    box.scale = static_cast<float>(target_size) / static_cast<float>(std::max(w, h));
    box.resized_w = static_cast<int>(static_cast<float>(w) * box.scale);
    box.resized_h = static_cast<int>(static_cast<float>(h) * box.scale);
  }
  const int s = letterbox_stride;
  const int wpad = (box.resized_w + s - 1) / s * s - box.resized_w;
  const int hpad = (box.resized_h + s - 1) / s * s - box.resized_h;
  box.top = hpad / 2;
  box.bottom = hpad - hpad / 2;
  box.left = wpad / 2;
  box.right = wpad - wpad / 2;
  return box;
}

void letterbox_input(const ncnn::Mat& img, const Letterbox& letterbox,
                     const BilinearResize::Normalization& normalization, BilinearResize& resize, ncnn::Mat& out) {
  if (img.empty() || img.dims != 3 || img.elemsize != sizeof(float) || img.elempack != 1 || letterbox.resized_w <= 0 ||
      letterbox.resized_h <= 0) {
    out = ncnn::Mat();
    return;
  }
  const int w = letterbox.left + letterbox.resized_w + letterbox.right;
  const int h = letterbox.top + letterbox.resized_h + letterbox.bottom;
  resize.run(img, PixelRegion{0, 0, img.w, img.h}, out, w, h,
             PixelRegion{letterbox.left, letterbox.top, letterbox.resized_w, letterbox.resized_h},
             letterbox_border_value, &normalization);
}

void generate_proposals(const ncnn::Mat& anchors, int stride, const ncnn::Mat& in_pad, const ncnn::Mat& feat_blob,
                        float prob_threshold, std::vector<Object>& objects) {
  if (in_pad.empty() || feat_blob.empty() || feat_blob.elempack != 1 || feat_blob.elemsize != sizeof(float) ||
      feat_blob.w < 5 || stride <= 0) {
    return;
  }
  const int num_grid = feat_blob.h;
  int grid_x = 0;
  int grid_y = 0;
  if (in_pad.w > in_pad.h) {
    grid_x = in_pad.w / stride;
    if (grid_x <= 0) return;
    grid_y = num_grid / grid_x;
  } else {
    grid_y = in_pad.h / stride;
    if (grid_y <= 0) return;
    grid_x = num_grid / grid_y;
  }
  const int num_class = feat_blob.w - 5;
  // A blob with fewer channels than anchors has proposals only for the anchors it holds.
  const int num_anchors = std::min(anchors.w / 2, feat_blob.c);

  for (int q = 0; q < num_anchors; ++q) {
    const ncnn::Mat feat = feat_blob.channel(q);
    const float anchor_w = anchors[q * 2];
    const float anchor_h = anchors[q * 2 + 1];
    for (int i = 0; i < grid_y; ++i) {
      for (int j = 0; j < grid_x; ++j) {
        const float* featptr = feat.row(i * grid_x + j);
        int class_index = 0;
        float class_score = -FLT_MAX;
        for (int k = 0; k < num_class; ++k) {
          const float score = featptr[5 + k];
          if (score > class_score) {
            class_index = k;
            class_score = score;
          }
        }
        const float box_score = featptr[4];
        // confidence = σ(objectness) · σ(best class logit): both are raw logits in the blob.
        const float confidence = sigmoid(box_score) * sigmoid(class_score);
        if (!(confidence >= prob_threshold)) continue;

        // The YOLOv5 box decode, per grid cell (j, i) and anchor (aw, ah):
        //   cx = (2σ(tx) − 0.5 + j) · stride      cy = (2σ(ty) − 0.5 + i) · stride
        //   w  = (2σ(tw))² · aw                   h  = (2σ(th))² · ah
        // The centre may fall half a cell outside its own cell, and the size is bounded to 0 to 4
        // anchors, so a wild logit cannot make a huge box.
        const float dx = sigmoid(featptr[0]);
        const float dy = sigmoid(featptr[1]);
        const float dw = sigmoid(featptr[2]);
        const float dh = sigmoid(featptr[3]);
        const float pb_cx = (dx * 2.f - 0.5f + static_cast<float>(j)) * static_cast<float>(stride);
        const float pb_cy = (dy * 2.f - 0.5f + static_cast<float>(i)) * static_cast<float>(stride);
        const float pb_w = static_cast<float>(std::pow(dw * 2.f, 2) * anchor_w);
        const float pb_h = static_cast<float>(std::pow(dh * 2.f, 2) * anchor_h);
        const float x0 = pb_cx - pb_w * 0.5f;
        const float y0 = pb_cy - pb_h * 0.5f;
        const float x1 = pb_cx + pb_w * 0.5f;
        const float y1 = pb_cy + pb_h * 0.5f;

        Object obj;
        obj.x = x0;
        obj.y = y0;
        obj.width = x1 - x0;
        obj.height = y1 - y0;
        obj.label = class_index;
        obj.prob = confidence;
        objects.push_back(obj);
      }
    }
  }
}

namespace {

// One Hoare partition of left..right around the middle element's score: afterwards left..j holds
// scores not below it, i..right scores not above it, and anything between sits where the sort
// leaves it.
void partition_descent(std::vector<Object>& objects, int left, int right, int& i, int& j) {
  i = left;
  j = right;
  const float p = objects[static_cast<std::size_t>((left + right) / 2)].prob;
  while (i <= j) {
    while (objects[static_cast<std::size_t>(i)].prob > p) ++i;
    while (objects[static_cast<std::size_t>(j)].prob < p) --j;
    if (i <= j) {
      std::swap(objects[static_cast<std::size_t>(i)], objects[static_cast<std::size_t>(j)]);
      ++i;
      --j;
    }
  }
}

}  // namespace

void qsort_descent_inplace(std::vector<Object>& objects, int left, int right) {
  int i = 0;
  int j = 0;
  partition_descent(objects, left, right, i, j);
  if (left < j) qsort_descent_inplace(objects, left, j);
  if (i < right) qsort_descent_inplace(objects, i, right);
}

std::size_t top_proposal(std::vector<Object>& objects) {
  // A single highest score, with no NaN about, is first after any correct descending sort, and the
  // quicksort sorts correctly when every score is a number: one pass finds it.
  std::size_t best = 0;
  int at_best = 0;
  bool nan = false;
  for (std::size_t k = 0; k < objects.size(); ++k) {
    const float prob = objects[k].prob;
    nan = nan || std::isnan(prob);
    if (prob > objects[best].prob) {
      best = k;
      at_best = 1;
    } else if (prob == objects[best].prob) {
      ++at_best;
    }
  }
  if (!nan && at_best == 1) return best;
  // Which of equal top scores comes first, and where NaN scores end up, is decided by the
  // quicksort's own moves: the same partitions run, following only the part that holds the first
  // position, which the sort never moves again once that part is a single place.
  int right = static_cast<int>(objects.size()) - 1;
  while (0 < right) {
    int i = 0;
    int j = 0;
    partition_descent(objects, 0, right, i, j);
    right = j;
  }
  return 0;
}

std::vector<int> nms_sorted_bboxes(const std::vector<Object>& objects, float nms_threshold) {
  std::vector<int> picked;
  std::vector<float> areas(objects.size());
  for (std::size_t i = 0; i < objects.size(); ++i) areas[i] = objects[i].width * objects[i].height;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const Object& a = objects[i];
    bool keep = true;
    for (const int k : picked) {
      const Object& b = objects[static_cast<std::size_t>(k)];
      const float inter = intersection_area(a, b);
      const float union_area = areas[i] + areas[static_cast<std::size_t>(k)] - inter;
      if (inter / union_area > nms_threshold) keep = false;
    }
    if (keep) picked.push_back(static_cast<int>(i));
  }
  return picked;
}

std::array<float, 4> map_to_frame(const Object& object, const Letterbox& letterbox, int w, int h) {
  const auto left = static_cast<float>(letterbox.left);
  const auto top = static_cast<float>(letterbox.top);
  const float x0 = (object.x - left) / letterbox.scale;
  const float y0 = (object.y - top) / letterbox.scale;
  const float x1 = (object.x + object.width - left) / letterbox.scale;
  const float y1 = (object.y + object.height - top) / letterbox.scale;
  const auto max_x = static_cast<float>(w - 1);
  const auto max_y = static_cast<float>(h - 1);
  return {clamp_keep_nan(x0, max_x), clamp_keep_nan(y0, max_y), clamp_keep_nan(x1, max_x), clamp_keep_nan(y1, max_y)};
}

}  // namespace ukv::yolo
