// Runs the engine, with the shipped (enciphered) networks, over a folder of pictures and reports
// how well it finds the document and, with --blur-pairs, how well its quality score tells a sharp
// picture from the same picture blurred.
//
//   trelis_model_eval [--blur-pairs] [--json FILE] [--assets DIR] [--blur-threshold T] FOLDER
//
// Pictures are FOLDER/*.png, *.jpg and *.jpeg; labels are described in labels.h. Prints a short
// table; the JSON report goes to FILE (or after the table when --json is not given). The report
// also lists every picture with its truth, the engine's box and their overlap, so that the misses
// can be looked at one by one.
#include <json11.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/trelis_service.h"
#include "platform/graphics/image_file.h"
#include "tools/model_eval/blur.h"
#include "tools/model_eval/labels.h"
#include "tools/model_eval/metrics.h"

namespace fs = std::filesystem;
using namespace model_eval;

namespace {

// The fixed seed gives the same motion angles for the same sorted picture list on every run.
constexpr std::uint32_t kBlurSeed = 20261214;

struct Options {
  fs::path folder;
  fs::path assets = TRELIS_DEFAULT_ASSET_DIR;
  std::optional<fs::path> json;
  bool blurPairs = false;
  float blurThreshold = 0.35f;  // the runtime configuration's default
};

std::optional<Options> parseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // A value flag given last has no value and falls through to the final branch, failing.
    const bool hasValue = i + 1 < argc;
    if (arg == "--blur-pairs") {
      options.blurPairs = true;
    } else if (arg == "--json" && hasValue) {
      options.json = argv[++i];
    } else if (arg == "--assets" && hasValue) {
      options.assets = argv[++i];
    } else if (arg == "--blur-threshold" && hasValue) {
      char* end = nullptr;
      options.blurThreshold = std::strtof(argv[++i], &end);
      // The whole argument must be a number; trailing characters, infinities or NaN reject the
      // options.
      if (*end != '\0' || !std::isfinite(options.blurThreshold)) return std::nullopt;
    } else if (!arg.starts_with("--") && options.folder.empty()) {
      options.folder = arg;
    } else {
      return std::nullopt;
    }
  }
  if (options.folder.empty()) return std::nullopt;
  return options;
}

std::optional<std::vector<char>> readBytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::vector<char>(std::istreambuf_iterator<char>(file), {});
}

std::optional<RgbPicture> loadPicture(const fs::path& path, std::string& error) {
  auto image = gfx::loadImage(path);
  if (!image) {
    error = image.error();
    return std::nullopt;
  }
  const gfx::PixelBuffer& pixels = image.value()->pixels();
  const auto rgba = pixels.toRGBA();
  // Keeps the first three bytes of each RGBA quad, dropping alpha, to fit RgbPicture's packed
  // layout.
  RgbPicture picture{pixels.width(), pixels.height(), {}};
  picture.rgb.reserve(static_cast<std::size_t>(pixels.width()) * pixels.height() * 3);
  for (std::size_t i = 0; i < rgba.size(); i += 4) picture.rgb.insert(picture.rgb.end(), &rgba[i], &rgba[i + 3]);
  return picture;
}

struct Judgement {
  int status = 1;
  std::optional<Box> box;
  float blurScore = 0;
  double milliseconds = 0;
};

Judgement judge(ukv::TrelisService& service, const RgbPicture& picture) {
  const ncnn::Mat frame =
      ncnn::Mat::from_pixels(picture.rgb.data(), ncnn::Mat::PIXEL_RGB, picture.width, picture.height);
  ukv::TrelisServiceResult result;
  // Only predict is timed; building the frame is not.
  const auto start = std::chrono::steady_clock::now();
  service.predict(frame, result);
  Judgement judgement;
  judgement.milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  judgement.status = result.status;
  // Box and score are kept only on success. Any other status leaves no box, which the tally counts
  // as nothing reported.
  if (result.status == static_cast<int>(TrelisServiceStatus::Success)) {
    judgement.box = Box{result.left, result.top, result.right, result.bottom};
    judgement.blurScore = result.blur_score;
  }
  return judgement;
}

std::vector<fs::path> picturesIn(const fs::path& folder) {
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(folder)) {
    auto ext = entry.path().extension().string();
    // The extension is lowercased so that .PNG and .Jpg also count.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (entry.is_regular_file() && (ext == ".png" || ext == ".jpg" || ext == ".jpeg")) pictures.push_back(entry.path());
  }
  // Sorting fixes the order of the report and of the blur schedule's turns, since directory
  // iteration order is unspecified.
  std::sort(pictures.begin(), pictures.end());
  return pictures;
}

// NaN and infinity become null because JSON has no such numbers; rocAuc and the shares give NaN
// for empty lists.
json11::Json number(double v) { return std::isfinite(v) ? json11::Json(v) : json11::Json(nullptr); }

json11::Json boxJson(const std::optional<Box>& box) {
  if (!box) return nullptr;
  return json11::Json::array{box->left, box->top, box->right, box->bottom};
}

// One picture's line in the report: the sharp picture's box, overlap and score.
json11::Json pictureEntry(const fs::path& path, const Label& label, const Judgement& sharp) {
  json11::Json::object entry{
      {"file", path.filename().string()}, {"truth", boxJson(label.truth)}, {"found", boxJson(sharp.box)}};
  // An overlap is written only when both a truth and a box exist.
  if (label.truth && sharp.box) entry["iou"] = iou(*label.truth, *sharp.box);
  if (sharp.box) entry["blur_score"] = sharp.blurScore;
  return entry;
}

// Filled only with --blur-pairs, and only from pictures that have a truth.
struct QualityScores {
  std::vector<float> sharp;
  std::vector<float> blurred;
  std::map<std::string, std::vector<float>> blurredByKind;  // "defocus 0.04" ...
  // Documents with no reported box have no score; these count them instead.
  int sharpNotFound = 0;
  int blurredNotFound = 0;
};

void printTable(const DetectionTally& tally, const std::optional<QualityScores>& quality, float threshold,
                int unreadable, double meanMs) {
  std::printf("pictures %d  with a document %d  boxes reported %d  unreadable %d  predict %.2f ms mean\n",
              tally.pictures(), tally.documents(), tally.reported(), unreadable, meanMs);
  std::printf("%-10s %8s %10s %6s %6s %6s\n", "IoU >=", "recall", "precision", "TP", "FP", "miss");
  for (const auto& level : tally.levels()) {
    std::printf("%-10.2f %8.4f %10.4f %6d %6d %6d\n", level.minIou, level.recall(), level.precision(),
                level.truePositives, level.falsePositives, level.misses);
  }
  std::printf("mean IoU %.4f (documents, a miss counts 0)  %.4f (documents found)\n", tally.meanIou(),
              tally.meanIouFound());
  if (!quality) return;
  std::printf(
      "quality: ROC AUC %.4f  sharp judged sharp %.4f (n %zu)  blurred judged blurred %.4f (n %zu)"
      "  threshold %.2f\n",
      rocAuc(quality->sharp, quality->blurred), shareJudgedSharp(quality->sharp, threshold), quality->sharp.size(),
      shareJudgedBlurred(quality->blurred, threshold), quality->blurred.size(), threshold);
  for (const auto& [kind, scores] : quality->blurredByKind) {
    std::printf("  %-14s AUC %.4f  judged blurred %.4f (n %zu)\n", kind.c_str(), rocAuc(quality->sharp, scores),
                shareJudgedBlurred(scores, threshold), scores.size());
  }
}

json11::Json report(const Options& options, const DetectionTally& tally, const std::optional<QualityScores>& quality,
                    int unreadable, double meanMs, json11::Json::array pictures) {
  json11::Json::array levels;
  for (const auto& level : tally.levels()) {
    levels.push_back(json11::Json::object{{"min_iou", level.minIou},
                                          {"recall", level.recall()},
                                          {"precision", level.precision()},
                                          {"true_positives", level.truePositives},
                                          {"false_positives", level.falsePositives},
                                          {"misses", level.misses}});
  }
  json11::Json::object out{{"folder", options.folder.string()},
                           {"pictures", tally.pictures()},
                           {"documents", tally.documents()},
                           {"boxes_reported", tally.reported()},
                           {"unreadable", unreadable},
                           {"predict_ms_mean", meanMs},
                           {"detection", levels},
                           {"mean_iou", tally.meanIou()},
                           {"mean_iou_found", tally.meanIouFound()},
                           {"per_picture", std::move(pictures)}};
  if (quality) {
    json11::Json::object kinds;
    for (const auto& [kind, scores] : quality->blurredByKind) {
      kinds[kind] = json11::Json::object{{"roc_auc", number(rocAuc(quality->sharp, scores))},
                                         {"judged_blurred", number(shareJudgedBlurred(scores, options.blurThreshold))},
                                         {"count", static_cast<int>(scores.size())}};
    }
    out["quality"] = json11::Json::object{
        {"blur_threshold", options.blurThreshold},
        {"roc_auc", number(rocAuc(quality->sharp, quality->blurred))},
        {"sharp_judged_sharp", number(shareJudgedSharp(quality->sharp, options.blurThreshold))},
        {"blurred_judged_blurred", number(shareJudgedBlurred(quality->blurred, options.blurThreshold))},
        {"sharp_count", static_cast<int>(quality->sharp.size())},
        {"blurred_count", static_cast<int>(quality->blurred.size())},
        {"sharp_not_found", quality->sharpNotFound},
        {"blurred_not_found", quality->blurredNotFound},
        {"by_blur", kinds}};
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parseArguments(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: trelis_model_eval [--blur-pairs] [--json FILE] [--assets DIR] [--blur-threshold T] FOLDER\n");
    return 2;
  }
  std::error_code error;
  // The error_code overload makes a missing or unreachable path a plain false instead of an
  // exception.
  if (!fs::is_directory(options->folder, error)) {
    std::fprintf(stderr, "not a folder: %s\n", options->folder.c_str());
    return 2;
  }
  const auto detector = readBytes(options->assets / "trelis-card_detection-v0.2.data");
  const auto quality = readBytes(options->assets / "trelis-quality-v1.2.data");
  if (!detector || !quality) {
    std::fprintf(stderr, "cannot read the model assets in %s\n", options->assets.c_str());
    return 2;
  }
  ukv::TrelisService service;
  try {
    service.initialize({*detector, *quality}, ukv::TrelisServiceConfiguration{});
  } catch (const char* message) {
    std::fprintf(stderr, "the engine did not load the models: %s\n", message);
    return 1;
  }

  DetectionTally tally({0.5, 0.7});
  std::optional<QualityScores> scores;
  // The scores exist only with --blur-pairs; printTable and report leave out the quality part when
  // they are empty.
  if (options->blurPairs) scores.emplace();
  BlurSchedule blurs(kBlurSeed);
  int unreadable = 0;
  double totalMs = 0;
  int judged = 0;
  json11::Json::array pictures;
  for (const auto& path : picturesIn(options->folder)) {
    std::string why;
    const auto picture = loadPicture(path, why);
    // A picture that cannot be loaded is skipped before judging, so it shows only in the
    // unreadable count.
    if (!picture) {
      std::fprintf(stderr, "skipped %s: %s\n", path.c_str(), why.c_str());
      ++unreadable;
      continue;
    }
    const Label label = labelForPicture(path, picture->width, picture->height);
    // A label error also skips the picture untallied, so a bad label is never read as "no
    // document".
    if (!label.error.empty()) {
      std::fprintf(stderr, "skipped %s: label: %s\n", path.c_str(), label.error.c_str());
      ++unreadable;
      continue;
    }
    const Judgement sharp = judge(service, *picture);
    // Only the sharp prediction's time enters the mean; blurred predictions are not timed in.
    totalMs += sharp.milliseconds;
    ++judged;
    tally.add(label.truth, sharp.box);
    pictures.push_back(pictureEntry(path, label, sharp));
    // Blur pairs need a truth, because the blur strength scales with the truth box's shorter side.
    if (!scores || !label.truth) continue;
    if (sharp.box) {
      scores->sharp.push_back(sharp.blurScore);
    } else {
      ++scores->sharpNotFound;
    }
    const BlurChoice choice = blurs.next(std::min(label.truth->width(), label.truth->height()));
    const Judgement blurred = judge(service, BlurSchedule::apply(*picture, choice));
    // A blurred picture whose box is lost has no score, so it does not enter the AUC or the
    // shares.
    if (!blurred.box) {
      ++scores->blurredNotFound;
      continue;
    }
    scores->blurred.push_back(blurred.blurScore);
    char kind[32];
    // Keys read like "motion 0.07", so each kind and strength gets its own group in the table and
    // the report.
    std::snprintf(kind, sizeof kind, "%s %.2f", choice.kind.c_str(), choice.strength);
    scores->blurredByKind[kind].push_back(blurred.blurScore);
  }

  // With no picture judged, the mean is 0 rather than a division by zero.
  const double meanMs = judged ? totalMs / judged : 0.0;
  printTable(tally, scores, options->blurThreshold, unreadable, meanMs);
  // The table is always printed; the JSON goes to the --json file, or to standard output after the
  // table.
  const std::string json = report(*options, tally, scores, unreadable, meanMs, std::move(pictures)).dump();
  if (options->json) {
    std::ofstream file(*options->json, std::ios::binary);
    file << json << '\n';
    // The stream's state after the write shows whether the file could be opened and written.
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", options->json->c_str());
      return 1;
    }
  } else {
    std::printf("%s\n", json.c_str());
  }
  return 0;
}
