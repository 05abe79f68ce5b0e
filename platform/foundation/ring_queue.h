#pragma once

// A first-in, first-out queue over one block of slots that is reused: once it has held as many
// items at once as it ever will, pushing and popping allocate nothing (std::deque takes a new block
// every few items as its front advances). Slots are not cleared when an item leaves: a caller that
// moves or swaps an item out leaves the slot as the move or swap left it, so a slot can keep the
// room of what it held (a string's capacity) for the next item. Not thread-safe.

#include <cstddef>
#include <utility>
#include <vector>

namespace fnd {

template <class T>
class RingQueue {
 public:
  bool empty() const { return count_ == 0; }
  std::size_t size() const { return count_; }

  // The slot behind the last item, now part of the queue; it holds whatever it last held.
  T& pushSlot() {
    if (count_ == slots_.size()) grow();
    ++count_;
    return slots_[(head_ + count_ - 1) % slots_.size()];
  }
  void push_back(T item) { pushSlot() = std::move(item); }
  // Trades contents and slots with another queue; allocates nothing.
  void swap(RingQueue& other) noexcept {
    slots_.swap(other.slots_);
    std::swap(head_, other.head_);
    std::swap(count_, other.count_);
  }

  T& front() { return slots_[head_]; }
  // Drops the first item from the queue (its slot is left as it is).
  void pop_front() {
    head_ = (head_ + 1) % slots_.size();
    --count_;
  }

 private:
  void grow() {
    std::vector<T> larger(slots_.empty() ? 8 : 2 * slots_.size());
    for (std::size_t i = 0; i < count_; ++i) larger[i] = std::move(slots_[(head_ + i) % slots_.size()]);
    slots_.swap(larger);
    head_ = 0;
  }

  std::vector<T> slots_;
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace fnd
