#include "platform/ui/animation.h"

#include <algorithm>
#include <iterator>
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
  std::vector<AnimationRecord> records;  // by id, ascending
  std::uint64_t nextId = 1;
};

// A host animates for as long as it runs, so the log keeps only what can still be looked at: the
// records of views and layers that still exist (a record's weak reference would also keep a gone
// object's storage), and of those the latest, for a view that lives as long as the host and
// animates again and again.

bool targetGone(const AnimationRecord& record) { return record.view.expired() && record.layer.expired(); }

void makeRoomForOneMore(Registry& r) {
  std::erase_if(r.records, targetGone);
  if (r.records.size() < Animations::kMostRecords) return;
  r.records.erase(r.records.begin(),
                  r.records.begin() + static_cast<std::ptrdiff_t>(r.records.size() - Animations::kMostRecords + 1));
}

AnimationRecord* findRecord(Registry& r, std::uint64_t id) {
  auto it = std::lower_bound(r.records.begin(), r.records.end(), id,
                             [](const AnimationRecord& record, std::uint64_t wanted) { return record.id < wanted; });
  return it != r.records.end() && it->id == id ? &*it : nullptr;
}

// Never destroyed: layers held by objects that outlive static destruction (a queue's pending
// block, a thread still winding down at exit) end their animations through it.
Registry& registry() {
  static Registry& r = *new Registry;
  return r;
}

std::uint64_t append(AnimationRecord record) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  makeRoomForOneMore(r);
  record.id = r.nextId++;
  record.startTime = fnd::mediaTime();
  r.records.push_back(std::move(record));
  return r.records.back().id;
}

void finish(const std::vector<std::uint64_t>& ids) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  for (auto id : ids) {
    if (auto* record = findRecord(r, id); record && !record->removed) record->completed = true;
  }
}

thread_local std::vector<std::vector<std::uint64_t>> blockRecordIds;

}  // namespace

std::vector<AnimationRecord> Animations::records() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  std::vector<AnimationRecord> living;
  std::copy_if(r.records.begin(), r.records.end(), std::back_inserter(living),
               [](const AnimationRecord& record) { return !targetGone(record); });
  return living;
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
  auto* record = findRecord(r, id);
  if (!record) return;
  if (completed)
    record->completed = true;
  else if (!record->completed)
    record->removed = true;
}

}  // namespace ui
