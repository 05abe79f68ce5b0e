/*
 * Implements the view tree. Each view owns its subviews through shared pointers, holds a raw
 * pointer to its superview, and keeps its layer's sublayers in the same order as its subviews.
 * Geometry setters apply autoresizing masks to subviews when the bounds size changes, and they
 * record changes with Animations while inside an animation block. Changes that affect constraint
 * layout set layoutChanged_ on the root and schedule a window layout pass; layoutIfNeeded hands
 * the whole tree to LayoutEngine. Coordinate conversion, hit testing and the safe area all walk
 * the superview chain.
 */
#include "platform/ui/view.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/layout_engine.h"
#include "platform/ui/window.h"

namespace ui {

void View::markLayoutChanged() {
  // The flag lives on the root, so one check covers a whole tree; a detached subtree is its own
  // root and flags itself.
  rootView()->layoutChanged_ = true;
  Window::scheduleLayoutPass();
}

View::View() : layer_(std::make_shared<Layer>()), alive_(std::make_shared<int>(0)) { layer_->owner_ = this; }

View::View(const gfx::Rect& frame) : View() { layer_->setFrame(frame); }

View::~View() {
  // Subviews may outlive this view through other shared pointers, so their raw back-pointers are
  // cleared to keep them from dangling.
  for (auto& sub : subviews_) sub->superview_ = nullptr;
  layer_->owner_ = nullptr;
}

void View::setFrame(const gfx::Rect& frame) {
  gfx::Rect old = layer_->frame();
  if (Animations::inAnimationBlock() && !(old == frame))
    Animations::recordViewChange(shared_from_this(), "frame", old, frame);
  gfx::Size oldSize = layer_->bounds().size;
  layer_->setFrame(frame);
  boundsSizeChanged(oldSize);
  // Only views laid out by their mask mark layout changed here; constraint-laid-out views get
  // their frames from the layout pass.
  if (translatesMask_ && !(old == frame)) markLayoutChanged();
}

// No animation is recorded and layout is not marked changed, so writing a frame here does not
// itself start another pass.
void View::setFrameFromLayout(const gfx::Rect& frame) {
  gfx::Size oldSize = layer_->bounds().size;
  layer_->setFrame(frame);
  boundsSizeChanged(oldSize);
}

void View::setBounds(const gfx::Rect& bounds) {
  gfx::Size oldSize = layer_->bounds().size;
  layer_->setBounds(bounds);
  boundsSizeChanged(oldSize);
  if (translatesMask_ && !(oldSize == bounds.size)) markLayoutChanged();
}

void View::setCenter(gfx::Point center) {
  gfx::Point old = layer_->position();
  if (old == center) return;
  if (Animations::inAnimationBlock()) Animations::recordViewChange(shared_from_this(), "center", old, center);
  layer_->setPosition(center);
  if (translatesMask_) markLayoutChanged();
}

namespace {

// Shares a change of the superview's size among the flexible parts of one axis.
void resizeAxis(double delta, bool flexLead, bool flexSize, bool flexTrail, double& origin, double& size) {
  // The size change is split equally among the flexible parts. A delta of 30 with a flexible left
  // margin and flexible width gives parts 2, so the origin moves 15 and the width grows 15. The
  // size never goes below 0, and a clamped remainder is not passed on.
  int parts = (flexLead ? 1 : 0) + (flexSize ? 1 : 0) + (flexTrail ? 1 : 0);
  if (parts == 0 || delta == 0.0) return;
  double share = delta / parts;
  if (flexLead) origin += share;
  if (flexSize) size = std::max(0.0, size + share);
}

}  // namespace

void View::boundsSizeChanged(gfx::Size oldSize) {
  // A move without a size change leaves the subviews alone.
  if (oldSize == layer_->bounds().size) return;
  gfx::Size newSize = layer_->bounds().size;
  for (auto& sub : subviews_) {
    unsigned m = sub->autoresizingMask_;
    // Subviews laid out by constraints, and those with no mask, are skipped.
    if (!sub->translatesMask_ || m == kAutoresizingNone) continue;
    gfx::Rect f = sub->frame();
    resizeAxis(newSize.width - oldSize.width, m & kAutoresizingFlexibleLeftMargin, m & kAutoresizingFlexibleWidth,
               m & kAutoresizingFlexibleRightMargin, f.origin.x, f.size.width);
    resizeAxis(newSize.height - oldSize.height, m & kAutoresizingFlexibleTopMargin, m & kAutoresizingFlexibleHeight,
               m & kAutoresizingFlexibleBottomMargin, f.origin.y, f.size.height);
    // Going through setFrame resizes each subview's own subviews in turn and records the change
    // when inside an animation block.
    sub->setFrame(f);
  }
  needsLayout_ = true;
  if (superview_) superview_->needsLayout_ = true;
  Window::scheduleLayoutPass();
}

void View::setHidden(bool hidden) {
  if (hidden == layer_->isHidden()) return;
  layer_->setHidden(hidden);
  // A change of visibility can change the superview's arrangement, such as a stack's signature, so
  // the superview is marked for layout too.
  if (superview_) superview_->setNeedsLayout();
  markLayoutChanged();
}

void View::setAlpha(double alpha) {
  double old = layer_->opacity();
  if (Animations::inAnimationBlock() && old != alpha) {
    layer_->setOpacity(alpha);
    // The recorded end value is read back from the layer, so the animation ends at the value the
    // layer actually holds.
    Animations::recordViewChange(shared_from_this(), "alpha", old, layer_->opacity());
    return;
  }
  layer_->setOpacity(alpha);
}

void View::setBackgroundColor(std::optional<gfx::Color> color) {
  auto old = layer_->backgroundColor();
  if (Animations::inAnimationBlock() && old != color) {
    // A missing colour is animated as clear on either end.
    Animations::recordViewChange(shared_from_this(), "backgroundColor",
                                 old ? AnimationValue(*old) : AnimationValue(gfx::Color::clear()),
                                 color ? AnimationValue(*color) : AnimationValue(gfx::Color::clear()));
  }
  layer_->setBackgroundColor(color);
}

void View::setContentMode(ContentMode mode) {
  contentMode_ = mode;
  setNeedsDisplay();
}

// Returns null if the superview is not owned by a shared pointer.
std::shared_ptr<View> View::superview() const { return superview_ ? superview_->weak_from_this().lock() : nullptr; }

// The view must already sit at index in subviews_. With [a,b,c] and b at 1, b's layer goes just
// below c's layer.
void View::placeLayer(const std::shared_ptr<View>& view, std::size_t index) {
  // The layer goes just below the layer of the subview that will follow it, or on top.
  view->layer_->removeFromSuperlayer();
  if (index + 1 < subviews_.size()) {
    layer_->insertSublayerBelow(view->layer_, subviews_[index + 1]->layer_);
  } else {
    layer_->addSublayer(view->layer_);
  }
}

void View::attachSubview(const std::shared_ptr<View>& view, std::size_t index) {
  // Null, the view itself, and any ancestor of this are refused, since attaching an ancestor would
  // make a cycle.
  if (!view || view.get() == this || isDescendantOfView(view.get())) return;
  auto keep = view;  // the old superview may hold the only other reference
  if (view->superview_) view->detachFromSuperview();
  // An index past the end appends.
  index = std::min(index, subviews_.size());
  subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
  view->superview_ = this;
  placeLayer(view, index);
  view->needsLayout_ = true;
  needsLayout_ = true;
  markLayoutChanged();
  view->didMoveToSuperview();
  // Inside a window, didMoveToWindow reaches the moved view and every descendant, each parent
  // before its children.
  if (window()) {
    std::function<void(View&)> notify = [&](View& v) {
      v.didMoveToWindow();
      for (auto& s : v.subviews_) notify(*s);
    };
    notify(*view);
  }
}

void View::detachFromSuperview() {
  View* parent = superview_;
  if (!parent) return;
  auto& list = parent->subviews_;
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; });
  // Holds the view until the function returns, because erasing it from the parent's list may drop
  // the last reference.
  std::shared_ptr<View> keep;
  if (it != list.end()) {
    keep = *it;
    list.erase(it);
  }
  layer_->removeFromSuperlayer();
  superview_ = nullptr;
  parent->needsLayout_ = true;
  parent->markLayoutChanged();
  markLayoutChanged();  // a root of its own now, laid out afresh if it is laid out alone
}

void View::addSubview(const std::shared_ptr<View>& view) {
  // Adding a view that is already a subview only brings it to the front.
  if (view && view->superview_ == this) {
    bringSubviewToFront(view);
    return;
  }
  attachSubview(view, subviews_.size());
}

void View::insertSubview(const std::shared_ptr<View>& view, std::size_t index) {
  // An existing subview is detached first, so the index counts positions in the list without it;
  // the local copy keeps the view alive through the detach.
  if (view && view->superview_ == this) {
    auto keep = view;
    view->detachFromSuperview();
  }
  attachSubview(view, index);
}

void View::insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  if (view && view->superview_ == this) {
    auto keep = view;
    view->detachFromSuperview();
  }
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // If the sibling is not found, the view goes on top; the position is found after the view has
  // been detached.
  attachSubview(view, it == subviews_.end() ? subviews_.size() : static_cast<std::size_t>(it - subviews_.begin()) + 1);
}

void View::insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling) {
  if (view && view->superview_ == this) {
    auto keep = view;
    view->detachFromSuperview();
  }
  auto it = std::find(subviews_.begin(), subviews_.end(), sibling);
  // If the sibling is not found, the view goes to the bottom.
  attachSubview(view, it == subviews_.end() ? 0 : static_cast<std::size_t>(it - subviews_.begin()));
}

void View::removeFromSuperview() {
  if (!superview_) return;
  // The caller's reference may be the superview's, which detaching drops.
  auto keep = shared_from_this();
  // Constraints that tie this subtree to views outside it go with it.
  std::vector<LayoutConstraintPtr> outside;
  std::function<void(View&)> collect = [&](View& v) {
    for (auto& c : v.constraints_) {
      for (const auto* anchor : {&c->firstAnchor(), c->secondAnchor() ? &*c->secondAnchor() : nullptr}) {
        if (!anchor) continue;
        for (const auto& t : anchor->terms()) {
          View* item = t.item.get();
          // A term that names a view neither this one nor under it marks the constraint as
          // crossing the subtree boundary; constraints wholly inside the subtree stay active.
          if (item && item != this && !item->isDescendantOfView(this)) outside.push_back(c);
        }
      }
    }
    for (auto& s : v.subviews_) collect(*s);
  };
  collect(*this);
  // ... and those kept by views outside that reach into it.
  View* root = rootView();
  std::function<void(View&)> collectOutside = [&](View& v) {
    // Returning here skips the whole subtree, which the first walk already covered.
    if (&v == this) return;
    for (auto& c : v.constraints_) {
      for (const auto* anchor : {&c->firstAnchor(), c->secondAnchor() ? &*c->secondAnchor() : nullptr}) {
        if (!anchor) continue;
        for (const auto& t : anchor->terms()) {
          View* item = t.item.get();
          if (item && (item == this || item->isDescendantOfView(this))) outside.push_back(c);
        }
      }
    }
    for (auto& s : v.subviews_) collectOutside(*s);
  };
  // Walked from the root before detaching, while the tree still spans both sides of the boundary.
  collectOutside(*root);
  for (auto& c : outside) c->setActive(false);
  detachFromSuperview();
}

void View::bringSubviewToFront(const std::shared_ptr<View>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.push_back(view);
  placeLayer(view, subviews_.size() - 1);
}

void View::sendSubviewToBack(const std::shared_ptr<View>& view) {
  auto it = std::find(subviews_.begin(), subviews_.end(), view);
  if (it == subviews_.end()) return;
  subviews_.erase(it);
  subviews_.insert(subviews_.begin(), view);
  placeLayer(view, 0);
}

// The check is inclusive: a view counts as its own descendant.
bool View::isDescendantOfView(const View* view) const {
  for (const View* v = this; v; v = v->superview_)
    if (v == view) return true;
  return false;
}

View* View::rootView() {
  View* v = this;
  while (v->superview_) v = v->superview_;
  return v;
}

std::shared_ptr<Window> View::window() const {
  const View* v = this;
  while (v->superview_) v = v->superview_;
  auto* w = dynamic_cast<const Window*>(v);
  if (!w) return nullptr;
  // The window is the root only when the root is a Window; a detached tree has none.
  return std::const_pointer_cast<Window>(std::static_pointer_cast<const Window>(w->weak_from_this().lock()));
}

namespace {

// Origin of a view's bounds coordinates in its root's bounds coordinates.
gfx::Point originInRoot(const View* view) {
  double x = 0, y = 0;
  // Adds each view's frame origin minus its bounds origin, stepping up to the root; the root's own
  // frame is not counted.
  for (const View* v = view; v->superviewPointer(); v = v->superviewPointer()) {
    gfx::Rect f = v->frame();
    gfx::Rect b = v->bounds();
    gfx::Rect pb = v->superviewPointer()->bounds();
    x += f.origin.x - b.origin.x;
    y += f.origin.y - b.origin.y;
    (void)pb;
  }
  return {x, y};
}

}  // namespace

gfx::Point View::convertPointToView(gfx::Point point, const View* view) const {
  gfx::Point from = originInRoot(this);
  gfx::Point to = view ? originInRoot(view) : gfx::Point{};
  // If this origin is (10,20) and the target's is (5,5), the point (1,1) becomes (6,16).
  return {point.x + from.x - to.x, point.y + from.y - to.y};
}

gfx::Point View::convertPointFromView(gfx::Point point, const View* view) const {
  gfx::Point from = view ? originInRoot(view) : gfx::Point{};
  gfx::Point to = originInRoot(this);
  return {point.x + from.x - to.x, point.y + from.y - to.y};
}

gfx::Rect View::convertRectToView(const gfx::Rect& rect, const View* view) const {
  // The size is kept as is; only the origin is converted.
  return {convertPointToView(rect.origin, view), rect.size};
}

gfx::Rect View::convertRectFromView(const gfx::Rect& rect, const View* view) const {
  return {convertPointFromView(rect.origin, view), rect.size};
}

void View::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
  if (translates == translatesMask_) return;
  translatesMask_ = translates;
  markLayoutChanged();
}

gfx::EdgeInsets View::safeAreaInsets() const {
  auto win = window();
  if (!win) return {};
  gfx::Rect safe = win->bounds().insetBy(win->windowSafeAreaInsets());
  if (safe.isNull()) return {};
  gfx::Rect mine = convertRectToView(bounds(), win.get());
  gfx::EdgeInsets insets;
  // Each inset is how far the window's safe rect reaches into this view, clamped to [0, own size].
  // With a safe top of 44, a view at y 0 gets 44 and a view at y 60 gets 0.
  insets.left = std::clamp(safe.minX() - mine.minX(), 0.0, mine.width());
  insets.top = std::clamp(safe.minY() - mine.minY(), 0.0, mine.height());
  insets.right = std::clamp(mine.maxX() - safe.maxX(), 0.0, mine.width());
  insets.bottom = std::clamp(mine.maxY() - safe.maxY(), 0.0, mine.height());
  return insets;
}

gfx::Rect View::SafeAreaGuide::layoutFrame() const {
  gfx::EdgeInsets i = owner_->safeAreaInsets();
  gfx::Rect b = owner_->bounds();
  // Width and height never drop below 0.
  return {b.origin.x + i.left, b.origin.y + i.top, std::max(0.0, b.size.width - i.left - i.right),
          std::max(0.0, b.size.height - i.top - i.bottom)};
}

void View::keepConstraint(const LayoutConstraintPtr& constraint) {
  constraints_.push_back(constraint);
  markLayoutChanged();
}

void View::dropConstraint(const LayoutConstraint* constraint) {
  auto it = std::find_if(constraints_.begin(), constraints_.end(),
                         [constraint](const auto& c) { return c.get() == constraint; });
  if (it != constraints_.end()) {
    // Keeps the constraint alive through the erase and markLayoutChanged.
    auto keep = *it;
    constraints_.erase(it);
    markLayoutChanged();
  }
}

// By default the height ignores the width.
double View::intrinsicHeightForWidth(double) const { return intrinsicContentSize().height; }

void View::invalidateIntrinsicContentSize() {
  // A countdown's new digits take the room the old ones took: nothing moves, only the drawing
  // changes, and the tree is not solved again for it.
  if (contentSizeStillLaidOut()) return;
  // The superview must lay out again, since this view's size may change its arrangement.
  if (superview_) superview_->needsLayout_ = true;
  markLayoutChanged();
}

bool View::contentSizeStillLaidOut() const {
  if (translatesMask_ || !laidOutContent_) return false;
  gfx::Size now = intrinsicContentSize();
  // A view with height-for-width compares its height at the width last laid out, not its plain
  // intrinsic height.
  if (hasHeightForWidth() && laidOutContent_->widthForHeight >= 0.0)
    now.height = intrinsicHeightForWidth(laidOutContent_->widthForHeight);
  // True only for a constraint-laid-out view whose recorded content size equals the current one.
  return now == laidOutContent_->size;
}

void View::noteLaidOutContentSize(gfx::Size size, double widthForHeight) {
  laidOutContent_ = LaidOutContent{size, widthForHeight};
}

void View::setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis) {
  // Priorities are clamped to [1, 1000].
  hugging_[static_cast<int>(axis)] = std::clamp(priority, 1.0f, 1000.0f);
  markLayoutChanged();
}

void View::setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis) {
  compression_[static_cast<int>(axis)] = std::clamp(priority, 1.0f, 1000.0f);
  markLayoutChanged();
}

gfx::Size View::sizeThatFits(gfx::Size) const {
  gfx::Size intrinsic = intrinsicContentSize();
  gfx::Size current = bounds().size;
  // A negative intrinsic dimension means there is none, so the current size is kept on that axis;
  // the argument is ignored.
  return {intrinsic.width >= 0 ? intrinsic.width : current.width,
          intrinsic.height >= 0 ? intrinsic.height : current.height};
}

void View::sizeToFit() {
  gfx::Size s = sizeThatFits(bounds().size);
  gfx::Rect f = frame();
  // The origin is kept; only the size changes.
  setFrame({f.origin, s});
}

gfx::Size View::systemLayoutSizeFittingSize(gfx::Size target) const { return LayoutEngine::fittingSize(*this, target); }

void View::setNeedsLayout() {
  needsLayout_ = true;
  Window::scheduleLayoutPass();
}

// Lays out the whole tree from its root, not just this view.
void View::layoutIfNeeded() { LayoutEngine::layoutTree(*rootView()); }

void View::setNeedsDisplay() { layer_->setNeedsDisplay(); }

void View::draw(gfx::BitmapContext&, const gfx::Rect&) {}

bool View::pointInside(gfx::Point point) const { return bounds().contains(point); }

std::shared_ptr<View> View::hitTest(gfx::Point point) {
  // Hidden, non-interactive and nearly transparent views, and their subviews, can't be hit.
  if (isHidden() || !userInteraction_ || alpha() < 0.01) return nullptr;
  if (!pointInside(point)) return nullptr;
  // Walks the subviews from front to back, so the frontmost hit wins. Each point is converted by
  // subtracting the subview's frame origin and adding its bounds origin.
  for (auto it = subviews_.rbegin(); it != subviews_.rend(); ++it) {
    const auto& sub = *it;
    gfx::Rect f = sub->frame();
    gfx::Rect b = sub->bounds();
    gfx::Point local{point.x - f.origin.x + b.origin.x, point.y - f.origin.y + b.origin.y};
    if (auto hit = sub->hitTest(local)) return hit;
  }
  // When no subview is hit, the view itself is the hit.
  return shared_from_this();
}

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion) {
  // Forwards with no delay.
  Animations::animate(duration, 0.0, changes, std::move(completion));
}

void View::animate(double duration, double delay, const std::function<void()>& changes,
                   std::function<void(bool)> completion) {
  Animations::animate(duration, delay, changes, std::move(completion));
}

}  // namespace ui
