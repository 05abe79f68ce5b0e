// The committed quality regressor judges a card by its detail, not by how its colour was sampled:
// the camera path once handed it colour at a quarter of the pixels, now every pixel's own, and a
// phone's JPEG brings colour at half resolution again. Its inputs here are pictures the engine
// cuts from pale security-printed cards and a busy one held a little far
// (tools/training/make_quality_fixtures.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/trelis_service.h"
#include "engine_test_support.h"
#include "platform/graphics/image_file.h"

namespace {

using ukv::TrelisService;
using ukv::TrelisServiceConfiguration;
using ukv::TrelisServiceResult;

constexpr float kBlurThreshold = 0.35f;  // the runtime configuration's default

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::uint8_t* at(int x, int y) { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

Picture load(const std::string& name) {
  const auto image = gfx::loadImage(std::string(TRELIS_ENGINE_FIXTURE_DIR) + "/quality/" + name + ".png");
  if (!image) return {};
  const auto& pixels = image.value()->pixels();
  const auto rgba = pixels.toRGBA();
  Picture picture{pixels.width(), pixels.height(), {}};
  for (std::size_t i = 0; i < rgba.size(); i += 4) picture.rgb.insert(picture.rgb.end(), &rgba[i], &rgba[i + 3]);
  return picture;
}

// BT.601 full range, as the camera path converts.
struct Ycc {
  float y, cb, cr;
};
Ycc toYcc(const std::uint8_t* p) {
  const float y = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
  return {y, (p[2] - y) * 0.564f, (p[0] - y) * 0.713f};
}
void fromYcc(const Ycc& c, std::uint8_t* p) {
  const float rgb[3] = {c.y + 1.402f * c.cr, c.y - 0.344136f * c.cb - 0.714136f * c.cr, c.y + 1.772f * c.cb};
  for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::clamp(std::round(rgb[k]), 0.f, 255.f));
}

// The picture inside the engine's zero border.
struct Region {
  int left, top, right, bottom;
};
Region pictureRegion(Picture& picture) {
  Region r{picture.width, picture.height, 0, 0};
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const auto* p = picture.at(x, y);
      if (p[0] || p[1] || p[2])
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
    }
  }
  return r;
}

// One chroma sample for each 2 x 2 block of the picture (their mean), as 4:2:0 keeps it.
Picture colourAtHalfResolution(Picture picture) {
  const Region r = pictureRegion(picture);
  for (int y = r.top; y < r.bottom; y += 2) {
    for (int x = r.left; x < r.right; x += 2) {
      const int x1 = std::min(x + 1, r.right - 1);
      const int y1 = std::min(y + 1, r.bottom - 1);
      const Ycc block[4] = {toYcc(picture.at(x, y)), toYcc(picture.at(x1, y)), toYcc(picture.at(x, y1)),
                            toYcc(picture.at(x1, y1))};
      float cb = 0, cr = 0;
      for (const auto& c : block) cb += c.cb / 4, cr += c.cr / 4;
      for (const auto& [px, py] : {std::pair{x, y}, std::pair{x1, y}, std::pair{x, y1}, std::pair{x1, y1}}) {
        fromYcc({toYcc(picture.at(px, py)).y, cb, cr}, picture.at(px, py));
      }
    }
  }
  return picture;
}

Picture grey(Picture picture) {
  const Region r = pictureRegion(picture);
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) fromYcc({toYcc(picture.at(x, y)).y, 0, 0}, picture.at(x, y));
  }
  return picture;
}

// The picture moved `down` and `right` pixels, the gap left black: the engine's enlargement of the
// same card landing otherwise on the regressor's first layer, as a box a pixel off makes it.
Picture shifted(const Picture& picture, int down, int right) {
  Picture out{picture.width, picture.height, std::vector<std::uint8_t>(picture.rgb.size(), 0)};
  for (int y = down; y < picture.height; ++y) {
    for (int x = right; x < picture.width; ++x) {
      std::copy_n(&picture.rgb[(static_cast<std::size_t>(y - down) * picture.width + (x - right)) * 3], 3,
                  out.at(x, y));
    }
  }
  return out;
}

struct Fixture {
  const char* name;
  bool sharp;
};
constexpr Fixture kFixtures[] = {
    {"pale_far_sharp_1", true}, {"pale_far_sharp_2", true}, {"busy_far_sharp", true}, {"pale_far_blurred", false}};

class CommittedRegressor : public testing::Test {
 protected:
  void SetUp() override {
    // Without detection the engine judges the whole picture: these pictures are its card crops.
    TrelisServiceConfiguration cfg;
    cfg.use_detection = false;
    try {
      service_.initialize({engine_test::asset("trelis-card_detection-v0.2"), engine_test::asset("trelis-quality-v1.2")},
                          cfg);
    } catch (const char* error) {
      FAIL() << "the committed networks do not load: " << error;
    }
  }

  float score(const Picture& picture) {
    TrelisServiceResult result{};
    result.status = 1;
    service_.predict(ncnn::Mat::from_pixels(picture.rgb.data(), ncnn::Mat::PIXEL_RGB, picture.width, picture.height),
                     result);
    EXPECT_EQ(result.status, 0);
    return result.blur_score;
  }

  TrelisService service_;
};

TEST_F(CommittedRegressor, ScoreRestsOnDetailNotOnHowColourWasSampled) {
  double totalChange = 0;
  int changes = 0;
  for (const auto& fixture : kFixtures) {
    const Picture picture = load(fixture.name);
    ASSERT_EQ(picture.width, 384) << fixture.name;
    ASSERT_EQ(picture.height, 256) << fixture.name;
    const float original = score(picture);
    if (fixture.sharp) {
      EXPECT_GE(original, kBlurThreshold) << fixture.name << " is sharp";
    } else {
      EXPECT_LT(original, kBlurThreshold) << fixture.name << " is blurred";
    }
    for (const auto& [how, changed] :
         {std::pair{"colour at half resolution", colourAtHalfResolution(picture)}, std::pair{"grey", grey(picture)}}) {
      const float change = std::fabs(score(changed) - original);
      EXPECT_LE(change, 0.15f) << fixture.name << " in " << how << ": " << original << " against " << score(changed);
      totalChange += change;
      ++changes;
    }
  }
  EXPECT_LE(totalChange / changes, 0.05);
}

// A card held far is enlarged four to six times into the regressor's input; where its box falls
// decides how that enlargement lines up with the first layer's patches. The verdict must not hang
// on it: every placement of a sharp card is judged sharp, of a blurred one blurred.
TEST_F(CommittedRegressor, VerdictDoesNotHangOnWhereTheCutFalls) {
  for (const auto& fixture : kFixtures) {
    const Picture picture = load(fixture.name);
    ASSERT_EQ(picture.width, 384) << fixture.name;
    for (int down = 0; down < 4; ++down) {
      for (int right = 0; right < 4; ++right) {
        const float moved = score(shifted(picture, down, right));
        EXPECT_EQ(moved >= kBlurThreshold, fixture.sharp)
            << fixture.name << " moved " << down << " down and " << right << " right scores " << moved;
      }
    }
  }
}

}  // namespace
