/*
 * Keeps four per-state maps: titles, title colours, images and backgrounds. Every setter writes or
 * erases an entry and then calls refresh. refresh pushes the current state's title, colour and
 * image into the label and image-view subviews and requests new size, layout and display. Control
 * state changes reach refresh through stateDidChange. layoutSubviews turns the bounds into a
 * content rect, then places both subviews through imageRectForContentRect and
 * titleRectForContentRect.
 */
#include "platform/ui/button.h"

#include <algorithm>

namespace ui {

namespace {

gfx::Rect insetRect(const gfx::Rect& r, const gfx::EdgeInsets& in) {
  return {r.origin.x + in.left, r.origin.y + in.top, r.size.width - in.left - in.right,
          r.size.height - in.top - in.bottom};
}

double midX(const gfx::Rect& r) { return r.origin.x + r.size.width / 2.0; }
double midY(const gfx::Rect& r) { return r.origin.y + r.size.height / 2.0; }

}  // namespace

// Both subviews start hidden; the closing refresh() shows each one only once a title or image
// exists. The image view is added first, so the label lies above it.
Button::Button(ButtonType type) : type_(type) {
  titleLabel_ = std::make_shared<Label>();
  titleLabel_->setFont(gfx::Font::systemFont(15.0));
  titleLabel_->setHidden(true);
  imageView_ = std::make_shared<ImageView>();
  imageView_->setHidden(true);
  addSubview(imageView_);
  addSubview(titleLabel_);
  refresh();
}

// Fallback order is the exact state mask, then the selected state alone (only if the selected bit
// is set), then normal. Example: state 5 (highlighted and selected) with entries only for 4 and 0
// yields the entry for 4. State 1 with no entry for 1 yields the entry for 0.
template <class T>
std::optional<T> Button::lookup(const std::map<unsigned, T>& values, unsigned state) {
  auto it = values.find(state);
  if (it != values.end()) return it->second;
  if (state & kControlStateSelected) {
    it = values.find(kControlStateSelected);
    if (it != values.end()) return it->second;
  }
  it = values.find(kControlStateNormal);
  if (it != values.end()) return it->second;
  return std::nullopt;
}

void Button::setTitle(std::optional<std::string> title, unsigned state) {
  // A nullopt argument erases the entry, so that state falls back through lookup again.
  if (title)
    titles_[state] = std::move(*title);
  else
    titles_.erase(state);
  refresh();
}

std::optional<std::string> Button::titleForState(unsigned state) const { return lookup(titles_, state); }

void Button::setTitleColor(std::optional<gfx::Color> color, unsigned state) {
  if (color)
    titleColors_[state] = *color;
  else
    titleColors_.erase(state);
  refresh();
}

std::optional<gfx::Color> Button::titleColorForState(unsigned state) const { return lookup(titleColors_, state); }

gfx::Color Button::currentTitleColor() const {
  if (auto c = titleColorForState(state())) return *c;
  // With no colour for the state or for normal, system buttons use a fixed blue and custom buttons
  // white.
  return type_ == ButtonType::System ? gfx::Color{0.0, 0.478, 1.0, 1.0} : gfx::Color::white();
}

void Button::setImage(gfx::ImagePtr image, unsigned state) {
  if (image)
    images_[state] = std::move(image);
  else
    images_.erase(state);
  refresh();
}

gfx::ImagePtr Button::imageForState(unsigned state) const { return lookup(images_, state).value_or(nullptr); }

void Button::setBackgroundImage(gfx::ImagePtr image, unsigned state) {
  if (image)
    backgrounds_[state] = std::move(image);
  else
    backgrounds_.erase(state);
  refresh();
}

gfx::ImagePtr Button::backgroundImageForState(unsigned state) const {
  return lookup(backgrounds_, state).value_or(nullptr);
}

void Button::setContentEdgeInsets(gfx::EdgeInsets insets) {
  contentInsets_ = insets;
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

void Button::setTitleEdgeInsets(gfx::EdgeInsets insets) {
  titleInsets_ = insets;
  setNeedsLayout();
}

void Button::setImageEdgeInsets(gfx::EdgeInsets insets) {
  imageInsets_ = insets;
  setNeedsLayout();
}

void Button::stateDidChange() { refresh(); }

void Button::refresh() {
  auto title = currentTitle();
  titleLabel_->setText(title.value_or(""));
  titleLabel_->setTextColor(currentTitleColor());
  // A missing title and an empty one both hide the label, which also makes titleSize report zero.
  titleLabel_->setHidden(!title || title->empty());
  auto image = currentImage();
  imageView_->setImage(image);
  imageView_->setHidden(!image);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
  setNeedsDisplay();
}

gfx::Size Button::titleSize() const {
  if (titleLabel_->isHidden()) return {0, 0};
  return titleLabel_->intrinsicContentSize();
}

gfx::Size Button::imageSize() const {
  auto image = currentImage();
  return image ? image->size() : gfx::Size{0, 0};
}

gfx::Size Button::intrinsicContentSize() const {
  // Image and title lie side by side, plus the horizontal content insets. Height is the taller of
  // the two plus the vertical insets. Example: image 20x20, title 50x18, insets 4 each side gives
  // 78x28. A background image can only enlarge this.
  gfx::Size t = titleSize(), i = imageSize();
  gfx::Size s{i.width + t.width + contentInsets_.left + contentInsets_.right,
              std::max(i.height, t.height) + contentInsets_.top + contentInsets_.bottom};
  if (auto bg = currentBackgroundImage()) {
    s.width = std::max(s.width, bg->size().width);
    s.height = std::max(s.height, bg->size().height);
  }
  return s;
}

gfx::Size Button::sizeThatFits(gfx::Size) const { return intrinsicContentSize(); }

gfx::Rect Button::contentRectForBounds(const gfx::Rect& bounds) const { return insetRect(bounds, contentInsets_); }

// The title gives way to the image: in an element's rectangle it gets at most the width the
// image leaves.
static double fittedTitleWidth(double titleWidth, double imageWidth, const gfx::Rect& r) {
  // Example: rect width 60, image 20, title 50 gives min(50, 40) = 40. An image wider than the
  // rect leaves the title 0.
  return std::min(titleWidth, std::max(0.0, r.size.width - imageWidth));
}

gfx::Rect Button::imageRectForContentRect(const gfx::Rect& content) const {
  gfx::Size t = titleSize(), i = imageSize();
  gfx::Rect r = insetRect(content, imageInsets_);
  double tw = fittedTitleWidth(t.width, i.width, r);
  // The pair of image and fitted title is centred in r, with the image at its left end. With r at
  // x 0, width 100, image 20 and title 40, the pair is 60 wide, so the image goes at x 20.
  return {midX(r) - (i.width + tw) / 2.0, midY(r) - i.height / 2.0, i.width, i.height};
}

gfx::Rect Button::titleRectForContentRect(const gfx::Rect& content) const {
  gfx::Size t = titleSize(), i = imageSize();
  gfx::Rect r = insetRect(content, titleInsets_);
  double tw = fittedTitleWidth(t.width, i.width, r);
  // The title starts right after the image within the same centred pair: x 40, width 40 in the
  // example above. Each rect is built from its own insets, so changing one element's insets never
  // moves the other.
  return {midX(r) - (i.width + tw) / 2.0 + i.width, midY(r) - t.height / 2.0, tw, t.height};
}

void Button::layoutSubviews() {
  // The bounds origin is dropped, so the subviews are placed in local coordinates from (0, 0).
  gfx::Rect content = contentRectForBounds(gfx::Rect({0, 0}, bounds().size));
  imageView_->setFrame(imageRectForContentRect(content));
  titleLabel_->setFrame(titleRectForContentRect(content));
}

void Button::draw(gfx::BitmapContext& context, const gfx::Rect&) {
  // Only the background is drawn here, stretched over the bounds; the title and image draw as
  // subviews.
  if (auto bg = currentBackgroundImage()) context.drawImage(*bg, gfx::Rect({0, 0}, bounds().size));
}

}  // namespace ui
