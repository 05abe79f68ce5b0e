#pragma once

// A layer: geometry (bounds, position, frame), look (background, corners, border, clipping,
// opacity) and an ordered tree of sublayers. Every view is backed by one; other layers (such as a
// camera preview) can be inserted among a view's sublayers and draw themselves.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/bitmap_context.h"
#include "platform/graphics/color.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/image.h"
#include "platform/ui/animation.h"

namespace ui {

class View;

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  Layer() = default;
  virtual ~Layer();
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  static std::shared_ptr<Layer> create() { return std::make_shared<Layer>(); }

  // Geometry. The anchor point is the centre: position is where the middle of the bounds sits in
  // the superlayer.
  gfx::Rect bounds() const { return bounds_; }
  void setBounds(const gfx::Rect& bounds);
  gfx::Point position() const { return position_; }
  void setPosition(gfx::Point position);
  gfx::Rect frame() const;
  void setFrame(const gfx::Rect& frame);

  // Look.
  std::optional<gfx::Color> backgroundColor() const { return background_; }
  void setBackgroundColor(std::optional<gfx::Color> color) { background_ = color; }
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius) { cornerRadius_ = radius < 0 ? 0 : radius; }
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width) { borderWidth_ = width < 0 ? 0 : width; }
  gfx::Color borderColor() const { return borderColor_; }
  void setBorderColor(const gfx::Color& color) { borderColor_ = color; }
  bool masksToBounds() const { return masksToBounds_; }
  void setMasksToBounds(bool masks) { masksToBounds_ = masks; }
  double opacity() const { return opacity_; }
  void setOpacity(double opacity);
  bool isHidden() const { return hidden_; }
  void setHidden(bool hidden) { hidden_ = hidden; }
  // A picture shown stretched over the bounds (below anything drawn).
  gfx::ImagePtr contents() const { return contents_; }
  void setContents(gfx::ImagePtr image) { contents_ = std::move(image); }

  // Tree.
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  std::shared_ptr<Layer> superlayer() const;
  void addSublayer(const std::shared_ptr<Layer>& layer);
  // Index clamped to the number of sublayers.
  void insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index);
  void insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
  void insertSublayerAbove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling);
  void removeFromSuperlayer();

  // The view this layer backs, when it backs one.
  View* ownerView() const { return owner_; }

  // Drawing: the renderer calls draw() with the context's origin at the layer's bounds origin.
  // The base draws nothing; the view's draw hook is called for view layers.
  virtual void draw(gfx::BitmapContext& context);
  void setNeedsDisplay() { needsDisplay_ = true; }
  bool needsDisplay() const { return needsDisplay_; }
  void clearNeedsDisplay() { needsDisplay_ = false; }

  // Keyed animations.
  void addAnimation(const BasicAnimation& animation, const std::string& key);
  void removeAnimationForKey(const std::string& key);
  void removeAllAnimations();
  std::optional<BasicAnimation> animationForKey(const std::string& key) const;
  std::vector<std::string> animationKeys() const;

 private:
  friend class View;
  void detachChild(Layer* child);

  gfx::Rect bounds_;
  gfx::Point position_;
  std::optional<gfx::Color> background_;
  double cornerRadius_ = 0.0;
  double borderWidth_ = 0.0;
  gfx::Color borderColor_ = gfx::Color::black();
  bool masksToBounds_ = false;
  double opacity_ = 1.0;
  bool hidden_ = false;
  bool needsDisplay_ = true;
  gfx::ImagePtr contents_;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Layer* superlayer_ = nullptr;
  View* owner_ = nullptr;
  struct KeyedAnimation {
    BasicAnimation animation;
    std::uint64_t recordId;
  };
  std::map<std::string, KeyedAnimation> animations_;
  std::vector<std::string> animationOrder_;
};

}  // namespace ui
