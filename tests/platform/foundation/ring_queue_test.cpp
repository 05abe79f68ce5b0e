#include "platform/foundation/ring_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// First in, first out, while the ring wraps around its slots and grows with items waiting in it.
TEST(RingQueue, KeepsTheOrderAcrossWrappingAndGrowing) {
  fnd::RingQueue<int> ring;
  int next = 0;
  int expected = 0;
  for (int round = 0; round < 50; ++round) {
    // Up to 20 waiting at once: the ring grows twice, with its front anywhere in the slots.
    for (int k = 0; k < round % 21; ++k) ring.push_back(next++);
    while (ring.size() > static_cast<std::size_t>(round % 3)) {
      ASSERT_EQ(ring.front(), expected++);
      ring.pop_front();
    }
  }
  while (!ring.empty()) {
    ASSERT_EQ(ring.front(), expected++);
    ring.pop_front();
  }
  EXPECT_EQ(expected, next);
}

// A slot is not cleared when its item leaves: when the ring comes round to it again it still has
// the room of the string it held, and assigning a shorter one allocates nothing.
TEST(RingQueue, SlotsKeepTheRoomOfWhatTheyHeld) {
  fnd::RingQueue<std::string> ring;
  ring.pushSlot().assign(100, 'a');
  ring.pop_front();
  std::string* first = nullptr;
  for (int i = 0; i < 8; ++i) {  // once round the eight slots the ring starts with
    std::string& slot = ring.pushSlot();
    if (i == 7) first = &slot;
    ring.pop_front();
  }
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->size(), 100u);
  EXPECT_GE(first->capacity(), 100u);
}

}  // namespace
