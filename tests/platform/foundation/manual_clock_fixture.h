#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/clock.h"
#include "platform/foundation/run_loop.h"

// Installs a manual clock for the test and leaves the main run loop empty afterwards.
class ManualClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    clock = std::make_shared<fnd::ManualClock>();
    fnd::setCurrentClock(clock);
    fnd::RunLoop::main().runUntilIdle();
  }
  void TearDown() override {
    fnd::RunLoop::main().runUntilIdle();
    fnd::setCurrentClock(nullptr);
  }

  std::shared_ptr<fnd::ManualClock> clock;
};
