/*
 * Keeps a layer's geometry, its place in the sublayer tree and its keyed animations. Parents own
 * children through shared pointers in sublayers_, and each child points back through a raw
 * superlayer_ pointer; insertion detaches a layer from its previous parent first. Animations are
 * registered with Animations under a record id, and a main-queue timer later ends a finite one,
 * checking the id so that a newer animation under the same key is left alone.
 */
#include "platform/ui/layer.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/dispatch_queue.h"
#include "platform/ui/view.h"

namespace ui {

Layer::~Layer() {
  // Children that something else still holds must not keep a pointer to this destroyed parent,
  // which superlayer() and removeFromSuperlayer() would follow.
  for (auto& sub : sublayers_) sub->superlayer_ = nullptr;
  // Animations still attached are reported ended with false, as removeAnimationForKey does; only
  // the completion timer passes true.
  for (auto& [key, keyed] : animations_) Animations::markLayerAnimationEnded(keyed.recordId, false);
}

void Layer::setBounds(const gfx::Rect& bounds) { bounds_ = bounds.standardized(); }

void Layer::setPosition(gfx::Point position) { position_ = position; }

// Position is the centre: bounds 100x40 at position (60,30) gives frame origin (10,10).
gfx::Rect Layer::frame() const {
  return {position_.x - bounds_.size.width / 2.0, position_.y - bounds_.size.height / 2.0, bounds_.size.width,
          bounds_.size.height};
}

// Inverse of frame(): the bounds origin is kept, only its size changes; frame (10,10,100,40) gives
// position (60,30).
void Layer::setFrame(const gfx::Rect& frame) {
  gfx::Rect f = frame.standardized();
  bounds_.size = f.size;
  position_ = {f.origin.x + f.size.width / 2.0, f.origin.y + f.size.height / 2.0};
}

// NaN or infinity falls back to fully opaque; other values are clamped, so 1.5 becomes 1.
void Layer::setOpacity(double opacity) { opacity_ = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0; }

std::shared_ptr<Layer> Layer::superlayer() const {
  // Goes through weak_from_this, so a parent not owned by a shared_ptr, or already expiring,
  // yields null.
  return superlayer_ ? superlayer_->weak_from_this().lock() : nullptr;
}

void Layer::detachChild(Layer* child) {
  auto it = std::find_if(sublayers_.begin(), sublayers_.end(), [child](const auto& l) { return l.get() == child; });
  if (it != sublayers_.end()) sublayers_.erase(it);
}

void Layer::addSublayer(const std::shared_ptr<Layer>& layer) { insertSublayer(layer, sublayers_.size()); }

void Layer::insertSublayer(const std::shared_ptr<Layer>& layer, std::size_t index) {
  if (!layer || layer.get() == this) return;
  // The caller's reference may be the element in the old parent's sublayers_; this copy keeps the
  // layer alive after detachChild erases that element.
  auto keep = layer;
  if (layer->superlayer_) layer->superlayer_->detachChild(layer.get());
  // Clamped after detaching, because detaching from this same layer shrinks sublayers_.
  index = std::min(index, sublayers_.size());
  sublayers_.insert(sublayers_.begin() + static_cast<std::ptrdiff_t>(index), layer);
  layer->superlayer_ = this;
}

void Layer::insertSublayerBelow(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
  if (!layer) return;
  auto keep = layer;
  if (layer->superlayer_) layer->superlayer_->detachChild(layer.get());
  // Cleared so insertSublayer does not try to detach it a second time.
  layer->superlayer_ = nullptr;
  // Searched after detaching so the index fits the shortened list; an unknown sibling puts the
  // layer at index 0, the bottom.
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertSublayer(layer, it == sublayers_.end() ? 0 : static_cast<std::size_t>(it - sublayers_.begin()));
}

void Layer::insertSublayerAbove(const std::shared_ptr<Layer>& layer, const std::shared_ptr<Layer>& sibling) {
  if (!layer) return;
  auto keep = layer;
  if (layer->superlayer_) layer->superlayer_->detachChild(layer.get());
  layer->superlayer_ = nullptr;
  // An unknown sibling puts the layer on top; otherwise it goes one past the sibling.
  auto it = std::find(sublayers_.begin(), sublayers_.end(), sibling);
  insertSublayer(layer,
                 it == sublayers_.end() ? sublayers_.size() : static_cast<std::size_t>(it - sublayers_.begin()) + 1);
}

void Layer::removeFromSuperlayer() {
  if (!superlayer_) return;
  // Stops this layer being destroyed mid-call when the parent held its last reference.
  auto keep = shared_from_this();
  superlayer_->detachChild(this);
  superlayer_ = nullptr;
}

void Layer::draw(gfx::BitmapContext& context) {
  // Only layers backing a view draw; the view receives the layer's bounds as its rect.
  if (owner_) owner_->draw(context, bounds_);
}

void Layer::addAnimation(const BasicAnimation& animation, const std::string& key) {
  removeAnimationForKey(key);
  std::uint64_t id = Animations::recordLayerAnimation(shared_from_this(), key, animation);
  animations_[key] = KeyedAnimation{animation, id};
  animationOrder_.push_back(key);
  // A repeat count of zero or below runs once; an infinite count schedules no end at all.
  double repeats = animation.repeatCount <= 0.0 ? 1.0 : animation.repeatCount;
  if (std::isinf(repeats)) return;
  // Delay 0.5, duration 2 and 3 repeats end after 6.5 seconds.
  double total = animation.beginDelay + animation.duration * repeats;
  std::weak_ptr<Layer> weak = weak_from_this();
  fnd::DispatchQueue::main()->after(total, [weak, key, id]() {
    auto layer = weak.lock();
    if (!layer) return;
    auto it = layer->animations_.find(key);
    // Skips the timer of an animation removed, or replaced under the same key, in the meantime.
    if (it == layer->animations_.end() || it->second.recordId != id) return;
    Animations::markLayerAnimationEnded(id, true);
    if (it->second.animation.removedOnCompletion) {
      layer->animations_.erase(it);
      auto& order = layer->animationOrder_;
      order.erase(std::find(order.begin(), order.end(), key));
    }
  });
}

void Layer::removeAnimationForKey(const std::string& key) {
  auto it = animations_.find(key);
  if (it == animations_.end()) return;
  Animations::markLayerAnimationEnded(it->second.recordId, false);
  animations_.erase(it);
  animationOrder_.erase(std::find(animationOrder_.begin(), animationOrder_.end(), key));
}

void Layer::removeAllAnimations() {
  // Copied because removeAnimationForKey erases from animationOrder_ during the loop.
  auto keys = animationOrder_;
  for (const auto& key : keys) removeAnimationForKey(key);
}

std::optional<BasicAnimation> Layer::animationForKey(const std::string& key) const {
  auto it = animations_.find(key);
  if (it == animations_.end()) return std::nullopt;
  return it->second.animation;
}

std::vector<std::string> Layer::animationKeys() const { return animationOrder_; }

}  // namespace ui
