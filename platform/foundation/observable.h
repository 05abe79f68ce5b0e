#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fnd {

// A property whose observers run synchronously, on the assigning thread, at every assignment:
// also when the new value equals the old one. Observers may be added or removed from inside a
// notification; one removed during a notification is not called afterwards. Used from one
// thread (the main thread, for the view models that hold these).
template <class T>
class Observable {
 public:
  using Observer = std::function<void(const T& newValue, const T& oldValue)>;
  using Token = std::uint64_t;

  Observable() = default;
  explicit Observable(T initial) : value_(std::move(initial)) {}
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }

  void set(T value) {
    const T old = std::exchange(value_, std::move(value));
    // Copies: an observer may assign again or remove itself while we notify.
    const T current = value_;
    const auto snapshot = observers_;
    for (const auto& entry : snapshot) {
      if (*entry.active) entry.observer(current, old);
    }
  }
  Observable& operator=(T value) {
    set(std::move(value));
    return *this;
  }

  // The observer is not called for the current value, only for later assignments.
  Token addObserver(Observer observer) {
    observers_.push_back({nextToken_, std::make_shared<bool>(true), std::move(observer)});
    return nextToken_++;
  }
  void removeObserver(Token token) {
    for (auto it = observers_.begin(); it != observers_.end(); ++it) {
      if (it->token == token) {
        *it->active = false;
        observers_.erase(it);
        return;
      }
    }
  }
  std::size_t observerCount() const { return observers_.size(); }

 private:
  struct Entry {
    Token token;
    std::shared_ptr<bool> active;
    Observer observer;
  };

  T value_{};
  std::vector<Entry> observers_;
  Token nextToken_ = 1;
};

}  // namespace fnd
