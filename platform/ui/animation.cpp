#include "platform/ui/animation.h"

#include <mutex>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch_queue.h"

namespace ui {

namespace {

struct BlockContext {
  double duration;
  double delay;
};

thread_local std::vector<BlockContext> blockStack;

struct Registry {
  std::mutex mutex;
  std::vector<AnimationRecord> records;
  std::uint64_t nextId = 1;
};

// Never destroyed: layers held by objects that outlive static destruction (a queue's pending
// block, a thread still winding down at exit) end their animations through it.
Registry& registry() {
  static Registry& r = *new Registry;
  return r;
}

std::uint64_t append(AnimationRecord record) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  record.id = r.nextId++;
  record.startTime = fnd::mediaTime();
  r.records.push_back(std::move(record));
  return r.records.back().id;
}

void finish(const std::vector<std::uint64_t>& ids) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& rec : r.records)
    for (auto id : ids)
      if (rec.id == id && !rec.removed) rec.completed = true;
}

thread_local std::vector<std::vector<std::uint64_t>> blockRecordIds;

}  // namespace

std::vector<AnimationRecord> Animations::records() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.records;
}

void Animations::clearRecords() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.records.clear();
}

bool Animations::inAnimationBlock() { return !blockStack.empty(); }

void Animations::animate(double duration, double delay, const std::function<void()>& changes,
                         std::function<void(bool)> completion) {
  if (!(duration >= 0.0)) duration = 0.0;
  if (!(delay >= 0.0)) delay = 0.0;
  blockStack.push_back({duration, delay});
  blockRecordIds.emplace_back();
  if (changes) changes();
  std::vector<std::uint64_t> ids = std::move(blockRecordIds.back());
  blockRecordIds.pop_back();
  blockStack.pop_back();
  fnd::DispatchQueue::main()->after(delay + duration, [ids, completion = std::move(completion)]() {
    finish(ids);
    if (completion) completion(true);
  });
}

void Animations::recordViewChange(const std::shared_ptr<View>& view, std::string property, AnimationValue from,
                                  AnimationValue to) {
  if (blockStack.empty()) return;
  AnimationRecord record;
  record.view = view;
  record.property = std::move(property);
  record.from = std::move(from);
  record.to = std::move(to);
  record.duration = blockStack.back().duration;
  record.delay = blockStack.back().delay;
  blockRecordIds.back().push_back(append(std::move(record)));
}

std::uint64_t Animations::recordLayerAnimation(const std::shared_ptr<Layer>& layer, const std::string& key,
                                               const BasicAnimation& animation) {
  AnimationRecord record;
  record.layer = layer;
  record.property = animation.keyPath;
  record.key = key;
  record.from = animation.fromValue;
  record.to = animation.toValue;
  record.duration = animation.duration;
  record.delay = animation.beginDelay;
  record.repeatCount = animation.repeatCount;
  return append(std::move(record));
}

void Animations::markLayerAnimationEnded(std::uint64_t id, bool completed) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto& rec : r.records) {
    if (rec.id != id) continue;
    if (completed)
      rec.completed = true;
    else if (!rec.completed)
      rec.removed = true;
  }
}

}  // namespace ui
