/*
 * Builds a white card with rounded corners, placed by constraints. The card holds an icon centred
 * at its top, a wrapping message and, beside the message, a counter label stored in countLabel_.
 * showWithAnimation builds the card, adds it to this view, and centres it within this view's width
 * and safe area. It then fades the card in while this view's own background darkens as a dim layer
 * behind it.
 */
#include "screens/VEKOXUAlertView.h"

#include "common/VEKOXUCommUtil.h"
#include "platform/ui/animation.h"
#include "platform/ui/image_view.h"

namespace {
constexpr double kMargin = 20;
constexpr double kIconSide = 40;
}  // namespace

VEKOXUAlertView::VEKOXUAlertView() : ui::View(gfx::Rect{}) {}

ui::ViewPtr VEKOXUAlertView::createContentView() {
  auto card = std::make_shared<ui::View>();
  card->setTranslatesAutoresizingMaskIntoConstraints(false);
  card->setBackgroundColor(gfx::Color::white());
  card->layer()->setCornerRadius(6);
  // Clipping keeps the subviews inside the rounded corners.
  card->setClipsToBounds(true);

  auto icon = std::make_shared<ui::ImageView>(VEKOXUCommUtil::imgWithName("torvane_oxu_tip_capture"));
  auto message = std::make_shared<ui::Label>();
  message->setNumberOfLines(0);
  message->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  message->setTextColor(VEKOXUCommUtil::colorWithHexRGB(0x333333, 1));
  // A missing localized string leaves the message empty.
  message->setText(VEKOXUCommUtil::localStrForKey("oxu_time_out_tips").value_or(""));
  // The message wraps before the counter is squeezed.
  message->setContentCompressionResistancePriority(ui::kLayoutPriorityDefaultLow, ui::LayoutAxis::Horizontal);
  auto counter = std::make_shared<ui::Label>();
  counter->setTextColor(VEKOXUCommUtil::colorWithHexRGB(0x30B043, 1));
  counter->setFont(VEKOXUCommUtil::fontWithSize(14, false));
  for (const ui::ViewPtr& child : std::initializer_list<ui::ViewPtr>{icon, message, counter}) {
    child->setTranslatesAutoresizingMaskIntoConstraints(false);
    card->addSubview(child);
  }
  // Vertically, the card is 20 + 40 + 20 + message height + 20. For a message 34 high, that gives
  // a card 134 high. Across, it is 20 + message + 20 + counter + 20. The counter sits on the
  // message's vertical centre and does not count toward the card's height.
  ui::LayoutConstraint::activateConstraints({
      icon->topAnchor().constraintEqualToAnchor(card->topAnchor(), kMargin),
      icon->widthAnchor().constraintEqualToConstant(kIconSide),
      icon->heightAnchor().constraintEqualToConstant(kIconSide),
      icon->centerXAnchor().constraintEqualToAnchor(card->centerXAnchor()),
      message->topAnchor().constraintEqualToAnchor(icon->bottomAnchor(), kMargin),
      message->leftAnchor().constraintEqualToAnchor(card->leftAnchor(), kMargin),
      counter->leftAnchor().constraintEqualToAnchor(message->rightAnchor(), kMargin),
      counter->rightAnchor().constraintEqualToAnchor(card->rightAnchor(), -kMargin),
      counter->centerYAnchor().constraintEqualToAnchor(message->centerYAnchor()),
      card->bottomAnchor().constraintEqualToAnchor(message->bottomAnchor(), kMargin),
  });
  countLabel_ = counter;
  return card;
}

void VEKOXUAlertView::showWithAnimation() {
  auto card = createContentView();
  addSubview(card);
  // The dimming covers the whole page; the card keeps its margin inside the safe area too, so that
  // in landscape a long message wraps before it reaches under the sensor housing.
  ui::LayoutConstraint::activateConstraints({
      card->centerXAnchor().constraintEqualToAnchor(centerXAnchor()),
      card->widthAnchor().constraintLessThanOrEqualToAnchor(widthAnchor(), 1.0, -2 * kMargin),
      card->leftAnchor().constraintGreaterThanOrEqualToAnchor(safeAreaLayoutGuide().leftAnchor(), kMargin),
      card->rightAnchor().constraintLessThanOrEqualToAnchor(safeAreaLayoutGuide().rightAnchor(), -kMargin),
      card->centerYAnchor().constraintEqualToAnchor(centerYAnchor()),
  });
  // Both the backdrop and the card start transparent. With no delay, they animate over
  // kFadeSeconds to black at kDimAlpha and to full opacity.
  setBackgroundColor(gfx::Color::black().withAlpha(0));
  card->setAlpha(0);
  ui::Animations::animate(kFadeSeconds, 0, [this, card] {
    setBackgroundColor(gfx::Color::black().withAlpha(kDimAlpha));
    card->setAlpha(1);
  });
}
