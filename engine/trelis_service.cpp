#include "engine/trelis_service.h"

#include "engine/card_box.h"
#include "engine/encryption.h"

#include <memory>

namespace ukv {

void TrelisService::initialize(const std::vector<std::vector<char>>& model_bytes,
                               const TrelisServiceConfiguration& cfg) {
  if (model_bytes.size() != 2) throw "wrong model_bytes size";
  config = cfg;
  // Plain containers are read where they are. Enciphered ones are deciphered straight into memory
  // the model then keeps its weights in: the networks' megabytes are written once, not copied,
  // cleared or copied again.
  Encryption encryption;
  auto load = [&](Model& model, const std::vector<char>& bytes) {
    if (!config.models_encrypted) return model.load_from_memory(bytes);
    auto plain = std::make_unique_for_overwrite<unsigned char[]>(bytes.size() + 1);
    encryption.decrypt(bytes.data(), bytes.size(), reinterpret_cast<char*>(plain.get()));
    return model.load_from_memory(std::move(plain), bytes.size());
  };
  // Both loads run so that each reports its container, even when the first one fails.
  const int quality_status = load(quality_model, model_bytes[1]);
  const int detector_status = load(detector, model_bytes[0]);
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
    PixelRegion crop;
    // An empty crop (a box clamped flat against an edge) cannot be judged: like a bad box.
    if (take_card_box(img, box, scores.front(), result, crop) != CardBoxOutcome::Taken) {
      result.status = static_cast<int>(TrelisServiceStatus::UnknownError);
      return;
    }
    quality_model.predict(img, crop, quality);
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
