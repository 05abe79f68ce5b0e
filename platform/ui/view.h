#pragma once

// The retained view tree. A view has a frame in its superview, bounds of its own, a backing
// layer (background, corners, border, clipping, opacity), an ordered list of subviews (last is
// topmost), layout constraints and a draw hook. Views are owned by shared_ptr; a superview owns
// its subviews.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/ui/layer.h"
#include "platform/ui/layout_constraint.h"

namespace ui {

class Window;

// A size component a view does not have.
inline constexpr double kNoIntrinsicMetric = -1.0;

enum class ContentMode {
  ScaleToFill = 0,
  ScaleAspectFit = 1,
  ScaleAspectFill = 2,
  Redraw = 3,
  Center = 4,
  Top = 5,
  Bottom = 6,
  Left = 7,
  Right = 8,
  TopLeft = 9,
  TopRight = 10,
  BottomLeft = 11,
  BottomRight = 12,
};

// How a frame-placed view follows a change of its superview's size.
enum AutoresizingMask : unsigned {
  kAutoresizingNone = 0,
  kAutoresizingFlexibleLeftMargin = 1,
  kAutoresizingFlexibleWidth = 2,
  kAutoresizingFlexibleRightMargin = 4,
  kAutoresizingFlexibleTopMargin = 8,
  kAutoresizingFlexibleHeight = 16,
  kAutoresizingFlexibleBottomMargin = 32,
};

class View : public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(const gfx::Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  template <class T = View, class... Args>
  static std::shared_ptr<T> create(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
  }

  // Geometry.
  gfx::Rect frame() const { return layer_->frame(); }
  virtual void setFrame(const gfx::Rect& frame);
  gfx::Rect bounds() const { return layer_->bounds(); }
  void setBounds(const gfx::Rect& bounds);
  gfx::Point center() const { return layer_->position(); }
  void setCenter(gfx::Point center);

  // Look.
  bool isHidden() const { return layer_->isHidden(); }
  virtual void setHidden(bool hidden);
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double alpha);
  std::optional<gfx::Color> backgroundColor() const { return layer_->backgroundColor(); }
  virtual void setBackgroundColor(std::optional<gfx::Color> color);
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool clips) { layer_->setMasksToBounds(clips); }
  bool isUserInteractionEnabled() const { return userInteraction_; }
  void setUserInteractionEnabled(bool enabled) { userInteraction_ = enabled; }
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  long tag() const { return tag_; }
  void setTag(long tag) { tag_ = tag; }
  const std::shared_ptr<Layer>& layer() const { return layer_; }

  // Hierarchy.
  std::shared_ptr<View> superview() const;
  View* superviewPointer() const { return superview_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // Adding a view that has another superview moves it; adding it again brings it to the front.
  void addSubview(const std::shared_ptr<View>& view);
  void insertSubview(const std::shared_ptr<View>& view, std::size_t index);
  void insertSubviewAbove(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void insertSubviewBelow(const std::shared_ptr<View>& view, const std::shared_ptr<View>& sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const std::shared_ptr<View>& view);
  void sendSubviewToBack(const std::shared_ptr<View>& view);
  bool isDescendantOfView(const View* view) const;
  // The window at the root of this view's tree, if the root is one.
  std::shared_ptr<Window> window() const;
  // The topmost ancestor (this view when it has no superview).
  View* rootView();
  virtual void didMoveToSuperview() {}
  virtual void didMoveToWindow() {}

  // Coordinates.
  gfx::Point convertPointToView(gfx::Point point, const View* view) const;  // nullptr: the root
  gfx::Point convertPointFromView(gfx::Point point, const View* view) const;
  gfx::Rect convertRectToView(const gfx::Rect& rect, const View* view) const;
  gfx::Rect convertRectFromView(const gfx::Rect& rect, const View* view) const;

  // Constraint layout.
  unsigned autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
  bool translatesAutoresizingMaskIntoConstraints() const { return translatesMask_; }
  void setTranslatesAutoresizingMaskIntoConstraints(bool translates);
  LayoutAnchor leftAnchor() const { return {this, LayoutAttribute::Left}; }
  LayoutAnchor rightAnchor() const { return {this, LayoutAttribute::Right}; }
  LayoutAnchor topAnchor() const { return {this, LayoutAttribute::Top}; }
  LayoutAnchor bottomAnchor() const { return {this, LayoutAttribute::Bottom}; }
  LayoutAnchor leadingAnchor() const { return {this, LayoutAttribute::Leading}; }
  LayoutAnchor trailingAnchor() const { return {this, LayoutAttribute::Trailing}; }
  LayoutAnchor centerXAnchor() const { return {this, LayoutAttribute::CenterX}; }
  LayoutAnchor centerYAnchor() const { return {this, LayoutAttribute::CenterY}; }
  LayoutAnchor widthAnchor() const { return {this, LayoutAttribute::Width}; }
  LayoutAnchor heightAnchor() const { return {this, LayoutAttribute::Height}; }

  // The safe-area guide: the bounds less the part covered by the window's unsafe edges.
  class SafeAreaGuide {
   public:
    explicit SafeAreaGuide(const View* owner) : owner_(owner) {}
    LayoutAnchor leftAnchor() const { return {owner_, LayoutAttribute::Left, true}; }
    LayoutAnchor rightAnchor() const { return {owner_, LayoutAttribute::Right, true}; }
    LayoutAnchor topAnchor() const { return {owner_, LayoutAttribute::Top, true}; }
    LayoutAnchor bottomAnchor() const { return {owner_, LayoutAttribute::Bottom, true}; }
    LayoutAnchor leadingAnchor() const { return {owner_, LayoutAttribute::Leading, true}; }
    LayoutAnchor trailingAnchor() const { return {owner_, LayoutAttribute::Trailing, true}; }
    LayoutAnchor centerXAnchor() const { return {owner_, LayoutAttribute::CenterX, true}; }
    LayoutAnchor centerYAnchor() const { return {owner_, LayoutAttribute::CenterY, true}; }
    LayoutAnchor widthAnchor() const { return {owner_, LayoutAttribute::Width, true}; }
    LayoutAnchor heightAnchor() const { return {owner_, LayoutAttribute::Height, true}; }
    gfx::Rect layoutFrame() const;

   private:
    const View* owner_;
  };
  SafeAreaGuide safeAreaLayoutGuide() const { return SafeAreaGuide(this); }
  // Insets of this view's bounds that lie outside the window's safe area, as laid out now.
  virtual gfx::EdgeInsets safeAreaInsets() const;

  // Active constraints kept by this view.
  const std::vector<LayoutConstraintPtr>& constraints() const { return constraints_; }

  // Natural size; kNoIntrinsicMetric for a component the view does not have.
  virtual gfx::Size intrinsicContentSize() const { return {kNoIntrinsicMetric, kNoIntrinsicMetric}; }
  // Natural height when the view is given a width (wrapping text); defaults to the intrinsic one.
  virtual double intrinsicHeightForWidth(double width) const;
  // Whether the natural height depends on the laid-out width.
  virtual bool hasHeightForWidth() const { return false; }
  void invalidateIntrinsicContentSize();
  LayoutPriority contentHuggingPriority(LayoutAxis axis) const { return hugging_[static_cast<int>(axis)]; }
  void setContentHuggingPriority(LayoutPriority priority, LayoutAxis axis);
  LayoutPriority contentCompressionResistancePriority(LayoutAxis axis) const {
    return compression_[static_cast<int>(axis)];
  }
  void setContentCompressionResistancePriority(LayoutPriority priority, LayoutAxis axis);
  // Size that fits the given space; defaults to the current size (intrinsic for views that have one).
  virtual gfx::Size sizeThatFits(gfx::Size size) const;
  void sizeToFit();
  // The smallest size (target {0, 0}) the view's constraints and content allow.
  gfx::Size systemLayoutSizeFittingSize(gfx::Size target) const;

  // Layout pass: marks, runs the pass over the whole tree (constraints first, solved only when the
  // tree was marked changed, then layoutSubviews top-down for views that need it).
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  void layoutIfNeeded();
  // Places subviews by hand after constraints have been applied; the base does nothing.
  virtual void layoutSubviews() {}
  // Before each constraint pass (stack views make their own constraints here).
  virtual void updateConstraints() {}

  // Drawing.
  void setNeedsDisplay();
  bool needsDisplay() const { return layer_->needsDisplay(); }
  // Draws the view's own content in its bounds coordinates; the base draws nothing. rect is the
  // part to draw (the bounds on a full redraw).
  virtual void draw(gfx::BitmapContext& context, const gfx::Rect& rect);

  // Hit testing (point in this view's bounds coordinates).
  virtual std::shared_ptr<View> hitTest(gfx::Point point);
  virtual bool pointInside(gfx::Point point) const;

  // Block animations (see animation.h).
  static void animate(double duration, const std::function<void()>& changes,
                      std::function<void(bool)> completion = nullptr);
  static void animate(double duration, double delay, const std::function<void()>& changes,
                      std::function<void(bool)> completion = nullptr);

  // Internal to the layout pass.
  ViewRef ref() const { return {const_cast<View*>(this), alive_}; }
  void keepConstraint(const LayoutConstraintPtr& constraint);
  void dropConstraint(const LayoutConstraint* constraint);
  void setFrameFromLayout(const gfx::Rect& frame);
  void clearNeedsLayout() { needsLayout_ = false; }
  // Marks the tree this view is in for a new constraint solve (its root keeps the mark) and
  // schedules a layout pass: called by whatever changes what a solve reads (frames of frame-placed
  // views, constraints, content sizes and their priorities, visibility, the tree itself).
  void markLayoutChanged();
  // On a root: whether the tree was marked since its last solve.
  bool layoutChanged() const { return layoutChanged_; }
  void clearLayoutChanged() { layoutChanged_ = false; }
  // The content size the last solve gave this view (its height for the width it was laid out at,
  // widthForHeight, when it wraps; widthForHeight < 0 otherwise).
  void noteLaidOutContentSize(gfx::Size size, double widthForHeight);

 private:
  void attachSubview(const std::shared_ptr<View>& view, std::size_t index);
  void detachFromSuperview();
  void placeLayer(const std::shared_ptr<View>& view, std::size_t index);
  void boundsSizeChanged(gfx::Size oldSize);
  // A view laid out by constraints whose content size is still the one its last solve used.
  bool contentSizeStillLaidOut() const;

  std::shared_ptr<Layer> layer_;
  std::shared_ptr<int> alive_;
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  std::vector<LayoutConstraintPtr> constraints_;
  bool userInteraction_ = true;
  bool translatesMask_ = true;
  unsigned autoresizingMask_ = kAutoresizingNone;
  bool needsLayout_ = true;
  bool layoutChanged_ = true;
  struct LaidOutContent {
    gfx::Size size;
    double widthForHeight;
  };
  std::optional<LaidOutContent> laidOutContent_;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  long tag_ = 0;
  LayoutPriority hugging_[2] = {kLayoutPriorityDefaultLow, kLayoutPriorityDefaultLow};
  LayoutPriority compression_[2] = {kLayoutPriorityDefaultHigh, kLayoutPriorityDefaultHigh};
};

using ViewPtr = std::shared_ptr<View>;

}  // namespace ui
