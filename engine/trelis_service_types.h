// The engine service's configuration, per-frame result and status values.
#pragma once

#include <string>

// Scoped so that its short value names stay out of the global namespace; result.status holds
// the int value.
enum class TrelisServiceStatus : int {
  Success = 0,
  UnknownError = 1,
  ConfigError = 2,
  RefuseInput = 3,
  CardNotDetected = 4,
  CardTooSmall = 5,
  CardTooLarge = 6,
};

namespace ukv {

struct TrelisServiceConfiguration {
  bool use_detection = true;
  bool models_encrypted = true;
  std::string extra_text;
  float card_min_score = 0.773131f;  // bits 0x3F45EBEA
};

// The caller zeroes every field and presets status to 1 before each predict; predict writes
// only what the frame's outcome concerns.
struct TrelisServiceResult {
  bool card_exists = false;
  float left = 0.f;
  float top = 0.f;
  float right = 0.f;
  float bottom = 0.f;
  float area = 0.f;
  float card_score = 0.f;
  float min_gap_ratio = 0.f;
  float exposure_score = 0.f;
  float blur_score = 0.f;
  float dim_score = 0.f;
  int status = static_cast<int>(TrelisServiceStatus::UnknownError);
};

}  // namespace ukv
