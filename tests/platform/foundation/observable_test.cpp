/*
 * Checks that Observable calls each observer with the new and the previous value on every
 * assignment, equal values included, and skips an observer that an earlier observer removes during
 * the same notification.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/observable.h"

TEST(ObservableTest, NotifiesEveryAssignmentEqualValuesIncluded) {
  fnd::Observable<int> state(0);
  std::vector<std::pair<int, int>> seen;
  const auto token = state.addObserver([&](const int& now, const int& before) { seen.emplace_back(now, before); });
  state = 1;
  state = 1;  // the same value notifies too
  state.set(2);
  EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {2, 1}}));
  EXPECT_EQ(state.get(), 2);
  state.removeObserver(token);
  state = 3;
  EXPECT_EQ(seen.size(), 3u);
}

TEST(ObservableTest, ObserverRemovedDuringANotificationIsNotCalled) {
  fnd::Observable<std::string> text;
  fnd::Observable<std::string>::Token second = 0;
  int secondCalls = 0;
  // second is read when this callback runs, after the next line has stored the token.
  text.addObserver([&](const auto&, const auto&) { text.removeObserver(second); });
  second = text.addObserver([&](const auto&, const auto&) { ++secondCalls; });
  text = "a";
  EXPECT_EQ(secondCalls, 0);
  EXPECT_EQ(text.observerCount(), 1u);
}
