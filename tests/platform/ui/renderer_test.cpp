/*
 * Checks how views, layers and image views become pixels. A composed screen rendered at twice its
 * point size is compared with a stored reference picture, single pixels are sampled to show corner
 * rounding and clipping, and content modes are checked as plain rectangle arithmetic. The sample
 * tree mixes views placed by frame, views placed by constraints and a bare layer, so one reference
 * comparison covers both ways of placing things and the order in which they are drawn. Hidden and
 * half-transparent views are in the tree as well, so the reference picture also covers them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/graphics/png_codec.h"
#include "platform/ui/activity_indicator_view.h"
#include "platform/ui/button.h"
#include "platform/ui/image_view.h"
#include "platform/ui/label.h"
#include "platform/ui/renderer.h"
#include "platform/ui/stack_view.h"
#include "tests/platform/ui/ui_test_support.h"
#include "tests/support/reference_image.h"

namespace ui::testing {
namespace {

namespace fs = std::filesystem;

// Adds nothing to UiTest; it exists so the rendering tests share its setup and teardown.
class RenderTest : public UiTest {};

// A view that draws through the draw hook: a frame with thick corner marks.
class CornerFrame : public View {
 public:
  // Draws in the view's own coordinates, inset 2 on every side: for the finder's 300 by 187.5
  // frame, r is {2, 2, 296, 183.5}. A thin outline comes first, then two 4-wide L marks, 20 long
  // on each arm, at the top-left and bottom-right corners of r.
  void draw(gfx::BitmapContext& ctx, const gfx::Rect&) override {
    gfx::Rect r = gfx::Rect({0, 0}, bounds().size).insetBy(2, 2);
    ctx.setStrokeColor(gfx::Color::fromHexRGB(0x30B043));
    ctx.setLineWidth(1);
    ctx.strokeRect(r);
    ctx.setLineWidth(4);
    ctx.setLineCap(gfx::LineCap::Square);
    gfx::Path p;
    // Top-left mark, traced for the finder: from (2, 22) up to (2, 2), then right to (22, 2).
    p.moveTo({r.minX(), r.minY() + 20}).lineTo({r.minX(), r.minY()}).lineTo({r.minX() + 20, r.minY()});
    p.moveTo({r.maxX() - 20, r.maxY()}).lineTo({r.maxX(), r.maxY()}).lineTo({r.maxX(), r.maxY() - 20});
    ctx.strokePath(p);
  }
};

// A picture with a pattern, so that content modes show.
gfx::ImagePtr checkerImage(int w, int h) {
  // Alternates two colours in 8 by 8 squares, chosen by whether x/8 + y/8 is odd. A 64 by 32
  // picture therefore holds 8 by 4 squares, which makes cropping and letterboxing visible.
  gfx::PixelBuffer px(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.setPixel(x, y, ((x / 8 + y / 8) % 2) ? 0xFF3060C0u : 0xFFF0C040u);
  return gfx::Image::create(std::move(px), 1.0);
}

// Root is 375 by 560 points. Children placed by frame keep their rectangles, and the rest get
// theirs from the constraints activated at the end.
std::shared_ptr<View> sampleTree() {
  auto root = std::make_shared<View>(gfx::Rect{0, 0, 375, 560});
  root->setBackgroundColor(gfx::Color::fromHexRGB(0xF2F2F2));

  // A camera-like preview: a plain layer below everything else.
  auto preview = Layer::create();
  preview->setFrame({0, 330, 375, 230});
  preview->setBackgroundColor(gfx::Color::fromHexRGB(0x203040));
  // Index 0 puts the preview beneath every other sublayer of the root, including the layers of
  // subviews added after it.
  root->layer()->insertSublayer(preview, 0);

  auto bar = constrainedChild(*root);
  bar->setBackgroundColor(gfx::Color::white());
  auto title = std::make_shared<Label>();
  title->setTranslatesAutoresizingMaskIntoConstraints(false);
  title->setFont(gfx::Font::boldSystemFont(18));
  title->setTextColor(gfx::Color::fromHexRGB(0x333333));
  title->setText("Scan document");
  bar->addSubview(title);
  auto back = std::make_shared<Button>();
  back->setTranslatesAutoresizingMaskIntoConstraints(false);
  back->setImage(gfx::Image::filled({24, 24}, 1.0, 0xFF333333u), kControlStateNormal);
  bar->addSubview(back);

  auto text = std::make_shared<Label>();
  text->setTranslatesAutoresizingMaskIntoConstraints(false);
  text->setNumberOfLines(0);
  text->setTextAlignment(TextAlignment::Center);
  text->setFont(gfx::Font::systemFont(14));
  text->setTextColor(gfx::Color::fromHexRGB(0x555555));
  text->setText("Place the front of the card inside the frame and hold the phone still.");
  root->addSubview(text);

  // Both image views show the same 2:1 picture in a 140 by 87.5 box (1.6:1). Aspect fill scales it
  // to 175 by 87.5 and crops the sides, which is why it clips. Aspect fit scales it to 140 by 70,
  // leaving 8.75 points of background above and below.
  auto fill = std::make_shared<ImageView>(checkerImage(64, 32));
  fill->setTranslatesAutoresizingMaskIntoConstraints(false);
  fill->setContentMode(ContentMode::ScaleAspectFill);
  fill->setClipsToBounds(true);
  fill->layer()->setCornerRadius(8);
  root->addSubview(fill);
  auto fit = std::make_shared<ImageView>(checkerImage(64, 32));
  fit->setTranslatesAutoresizingMaskIntoConstraints(false);
  fit->setContentMode(ContentMode::ScaleAspectFit);
  fit->setBackgroundColor(gfx::Color::white());
  fit->layer()->setBorderWidth(1);
  fit->layer()->setBorderColor(gfx::Color::fromHexRGB(0x999999));
  root->addSubview(fit);

  auto retake = std::make_shared<Button>();
  retake->setTitle("Retake", kControlStateNormal);
  retake->setTitleColor(gfx::Color::fromHexRGB(0x30B043), kControlStateNormal);
  retake->layer()->setCornerRadius(6);
  retake->layer()->setBorderWidth(1);
  retake->layer()->setBorderColor(gfx::Color::fromHexRGB(0x30B043));
  auto proceed = std::make_shared<Button>();
  proceed->setTitle("Continue", kControlStateNormal);
  // The filled image is 80 by 42, but the stack stretches each button to its equal share of the
  // row, so the background image is scaled.
  proceed->setBackgroundImage(gfx::Image::filled({80, 42}, 1.0, gfx::Color::fromHexRGB(0x30B043).premultipliedARGB32()),
                              kControlStateNormal);
  proceed->layer()->setCornerRadius(6);
  proceed->setClipsToBounds(true);
  // FillEqually with spacing 21 in a row 0.8 × 375 = 300 wide gives each button (300 − 21) / 2 =
  // 139.5 points.
  auto row = std::make_shared<StackView>(std::vector<std::shared_ptr<View>>{retake, proceed});
  row->setTranslatesAutoresizingMaskIntoConstraints(false);
  row->setDistribution(StackViewDistribution::FillEqually);
  row->setSpacing(21);
  root->addSubview(row);

  auto finder = std::make_shared<CornerFrame>();
  // Centred across the root (37.5 + 300 + 37.5 = 375) and lying over the preview, which spans y
  // 330 to 560; the frame ends at 532.5.
  finder->setFrame({37.5, 345, 300, 187.5});
  root->addSubview(finder);

  // Also centred (127.5 + 120 + 127.5 = 375), with a background at 0.86 alpha so the preview and
  // finder show through.
  auto hud = std::make_shared<View>(gfx::Rect{127.5, 390, 120, 100});
  hud->setBackgroundColor(gfx::Color{32 / 255.0, 32 / 255.0, 32 / 255.0, 0.86});
  hud->layer()->setCornerRadius(4);
  auto spinner = std::make_shared<ActivityIndicatorView>();
  // 41.5 + 37 + 41.5 = 120, so the spinner is centred in the hud. It is animating, so the
  // reference holds whatever frame of the animation the renderer draws.
  spinner->setFrame({41.5, 18, 37, 37});
  spinner->startAnimating();
  hud->addSubview(spinner);
  auto wait = std::make_shared<Label>(gfx::Rect{0, 63, 120, 20});
  wait->setText("Checking...");
  wait->setFont(gfx::Font::systemFont(14));
  wait->setTextColor(gfx::Color::white());
  wait->setTextAlignment(TextAlignment::Center);
  hud->addSubview(wait);
  root->addSubview(hud);

  // A full-size opaque view on top of everything; it is hidden, so the reference picture covers
  // the case of hidden views.
  auto ghost = std::make_shared<View>(gfx::Rect{0, 0, 375, 560});
  ghost->setBackgroundColor(gfx::Color{1, 0, 0, 1});
  ghost->setHidden(true);
  root->addSubview(ghost);
  auto faded = std::make_shared<View>(gfx::Rect{300, 350, 60, 30});
  faded->setBackgroundColor(gfx::Color{1, 1, 1, 1});
  faded->setAlpha(0.5);
  root->addSubview(faded);

  // Worked sizes: the bar spans the root and is 44 tall; the text is 375 − 80 = 295 wide, so it
  // wraps; fill is 140 wide and 0.625 × 140 = 87.5 tall; fit copies fill's size and top but is
  // pinned 37.5 from the right; the row is 300 wide and centred, so it starts at x 37.5.
  LayoutConstraint::activateConstraints({
      bar->topAnchor().constraintEqualToAnchor(root->topAnchor()),
      bar->leftAnchor().constraintEqualToAnchor(root->leftAnchor()),
      bar->rightAnchor().constraintEqualToAnchor(root->rightAnchor()),
      bar->heightAnchor().constraintEqualToConstant(44),
      back->leftAnchor().constraintEqualToAnchor(bar->leftAnchor(), 21),
      back->centerYAnchor().constraintEqualToAnchor(bar->centerYAnchor()),
      title->centerXAnchor().constraintEqualToAnchor(bar->centerXAnchor()),
      title->centerYAnchor().constraintEqualToAnchor(bar->centerYAnchor()),
      text->topAnchor().constraintEqualToAnchor(bar->bottomAnchor(), 16),
      text->leftAnchor().constraintEqualToAnchor(root->leftAnchor(), 40),
      text->rightAnchor().constraintEqualToAnchor(root->rightAnchor(), -40),
      fill->topAnchor().constraintEqualToAnchor(text->bottomAnchor(), 16),
      fill->leftAnchor().constraintEqualToAnchor(root->leftAnchor(), 37.5),
      fill->widthAnchor().constraintEqualToConstant(140),
      fill->heightAnchor().constraintEqualToAnchor(fill->widthAnchor(), 0.625, 0),
      fit->topAnchor().constraintEqualToAnchor(fill->topAnchor()),
      fit->rightAnchor().constraintEqualToAnchor(root->rightAnchor(), -37.5),
      fit->widthAnchor().constraintEqualToAnchor(fill->widthAnchor()),
      fit->heightAnchor().constraintEqualToAnchor(fill->heightAnchor()),
      row->topAnchor().constraintEqualToAnchor(fill->bottomAnchor(), 20),
      row->widthAnchor().constraintEqualToAnchor(root->widthAnchor(), 0.8, 0),
      row->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()),
  });
  return root;
}

TEST_F(RenderTest, SampleTreeMatchesTheReferencePicture) {
  auto root = sampleTree();
  // Scale 2 doubles the pixel size: 375 × 2 = 750 and 560 × 2 = 1120.
  auto image = Renderer::renderImage(*root, 2.0);
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->pixelWidth(), 750);
  EXPECT_EQ(image->pixelHeight(), 1120);

  // The reference path is built from this source file's own directory, so the lookup does not
  // depend on the directory the test runs from.
  trelis::testing::expectMatchesReference(*image, fs::path(__FILE__).parent_path() / "reference" / "sample_tree.png");
}

TEST_F(RenderTest, LooksAreDrawnWhereTheyBelong) {
  auto root = std::make_shared<View>(gfx::Rect{0, 0, 100, 100});
  root->setBackgroundColor(gfx::Color::white());
  auto box = std::make_shared<View>(gfx::Rect{10, 10, 40, 40});
  box->setBackgroundColor(gfx::Color{0, 0, 1, 1});
  box->layer()->setCornerRadius(10);
  root->addSubview(box);
  auto child = std::make_shared<View>(gfx::Rect{30, 30, 40, 40});  // sticks out of the box
  child->setBackgroundColor(gfx::Color{1, 0, 0, 1});
  box->addSubview(child);
  auto image = Renderer::renderImage(*root, 1.0);
  ASSERT_NE(image, nullptr);
  const auto& px = image->pixels();
  EXPECT_EQ(px.pixel(5, 5), 0xFFFFFFFFu);    // background
  // The box's square spans 10 to 50, but with radius 10 its corner arc is centred at (20, 20).
  // Pixel (11, 11) is about 12 from that centre, so it lies outside the rounding.
  EXPECT_EQ(px.pixel(11, 11), 0xFFFFFFFFu);  // outside the rounded corner
  EXPECT_EQ(px.pixel(25, 25), 0xFF0000FFu);  // the box
  // The child's frame is in the box's coordinates, so in the root it covers 40 to 80. Pixel (60,
  // 60) is outside the box (10 to 50) but inside the child.
  EXPECT_EQ(px.pixel(60, 60), 0xFFFF0000u);  // the child, not clipped
  box->setClipsToBounds(true);
  image = Renderer::renderImage(*root, 1.0);
  EXPECT_EQ(image->pixels().pixel(60, 60), 0xFFFFFFFFu);  // clipped away now
  // (45, 45) lies in the overlap of box and child (40 to 50), so the clipped child still shows
  // there.
  EXPECT_EQ(image->pixels().pixel(45, 45), 0xFFFF0000u);
}

// Worked cases for a 40 by 40 picture in a 100 by 50 box. Fit scales by min(2.5, 1.25) = 1.25 to
// 50 by 50, centred at x 25. Fill scales by 2.5 to 100 by 100, shifted up by 25. Center gives
// ((100 − 40) / 2, (50 − 40) / 2) = (30, 5), and BottomRight gives (60, 10).
TEST(ImageViewModes, PlacesThePictureByContentMode) {
  const gfx::Rect b{0, 0, 100, 50};
  const gfx::Size s{40, 40};
  struct Case {
    ContentMode mode;
    gfx::Rect expected;
  };
  for (const Case& c : std::vector<Case>{{ContentMode::ScaleToFill, {0, 0, 100, 50}},
                                         {ContentMode::ScaleAspectFit, {25, 0, 50, 50}},
                                         {ContentMode::ScaleAspectFill, {0, -25, 100, 100}},
                                         {ContentMode::Center, {30, 5, 40, 40}},
                                         {ContentMode::TopLeft, {0, 0, 40, 40}},
                                         {ContentMode::BottomRight, {60, 10, 40, 40}}}) {
    // The mode is streamed as a number so that a failure names the case that broke.
    EXPECT_EQ(ImageView::imageRectForContentMode(s, b, c.mode), c.expected) << static_cast<int>(c.mode);
  }
  // A picture turned a quarter shows with its sides swapped.
  auto turned = gfx::Image::create(gfx::PixelBuffer(40, 20), 1.0, gfx::ImageOrientation::Right);
  ImageView view(turned);
  EXPECT_EQ(view.intrinsicContentSize(), (gfx::Size{20, 40}));
}

}  // namespace
}  // namespace ui::testing
