#include "engine/trelis_service.h"

#include "engine/card_box.h"
#include "engine/encryption.h"

namespace ukv {

void TrelisService::initialize(const std::vector<std::vector<char>>& model_bytes,
                               const TrelisServiceConfiguration& cfg) {
  if (model_bytes.size() != 2) throw "wrong model_bytes size";
  config = cfg;
  // Deciphered straight from the caller's bytes, and plain ones read where they are: no copy of
  // the networks' megabytes before the work starts.
  std::vector<char> detector_plain;
  std::vector<char> quality_plain;
  const std::vector<char>* detector_bytes = &model_bytes[0];
  const std::vector<char>* quality_bytes = &model_bytes[1];
  if (config.models_encrypted) {
    Encryption encryption;
    encryption.decrypt(model_bytes[0], detector_plain);
    encryption.decrypt(model_bytes[1], quality_plain);
    detector_bytes = &detector_plain;
    quality_bytes = &quality_plain;
  }
  // Both loads run so that each reports its container, even when the first one fails.
  const int quality_status = quality_model.load_from_memory(*quality_bytes);
  const int detector_status = detector.load_from_memory(*detector_bytes);
  if (quality_status != 0 || detector_status != 0) throw "load model error";
}

void TrelisService::predict(ncnn::Mat img, TrelisServiceResult& result) {
  const int w = img.w;
  const int h = img.h;
  // Frames are three-channel pictures; anything else cannot be judged either.
  if (w == 0 || h == 0 || img.empty() || img.c != 3) {
    result.status = static_cast<int>(TrelisServiceStatus::RefuseInput);
    return;
  }

  // The outputs go into kept vectors: after the first frame a frame makes no allocation of ours.
  std::vector<float>& quality = quality_;
  quality.clear();
  if (config.use_detection) {
    std::vector<float>& scores = scores_;
    std::vector<float>& box = box_;
    scores.clear();
    box.clear();
    detector.predict(img, scores, box);
    if (scores.empty() || config.card_min_score > scores.front()) {
      result.card_exists = false;
      result.status = static_cast<int>(TrelisServiceStatus::CardNotDetected);
      return;
    }
    ncnn::Mat crop;
    // An empty crop (a box clamped flat against an edge) cannot be judged: like a bad box.
    if (take_card_box(img, box, scores.front(), result, crop) != CardBoxOutcome::Taken) {
      result.status = static_cast<int>(TrelisServiceStatus::UnknownError);
      return;
    }
    quality_model.predict(crop, quality);
  } else {
    quality_model.predict(img, quality);
  }
  result.blur_score = quality.empty() ? 0.f : quality.front();
  result.status = static_cast<int>(TrelisServiceStatus::Success);
}

float TrelisService::get_area_ratio(TrelisServiceResult result, const std::vector<int>& pads, int w, int h) {
  if (pads.size() != 4) return 0.f;
  const int inner = (w - pads[0] - pads[2]) * (h - pads[1] - pads[3]);
  if (inner <= 0) return 0.f;
  return ((result.right - result.left) * (result.bottom - result.top)) / static_cast<float>(inner);
}

}  // namespace ukv
