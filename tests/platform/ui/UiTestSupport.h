#pragma once
#include <gtest/gtest.h>
#include <memory>
#include "platform/Clock.h"
#include "platform/DeviceProfile.h"
#include "platform/RunLoop.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

namespace uitest {

// A phone at scale 2, portrait, the fixed text metric, a manual clock on the main loop and an empty animation
// log; everything put back afterwards.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::DeviceProfile::setCurrent(platform::phoneProfile(false));
        platform::UIScreen::mainScreen()->reset();
        platform::RunLoop::main()->setClock(clock);
        platform::UIView::clearAnimationLog();
        platform::UIView::setAnimationsEnabled(true);
        turn();
    }
    void TearDown() override {
        turn();
        platform::RunLoop::main()->cancelDelayed();
        platform::RunLoop::main()->setClock(platform::Clock::steady());
        platform::DeviceProfile::resetCurrent();
        platform::UIView::clearAnimationLog();
    }
    // One turn of the main loop: runs what is due now.
    static void turn() { platform::RunLoop::main()->runPending(); }
    // Moves the virtual clock on and runs what became due.
    void advance(double seconds) { platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(seconds)); }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    platform::ScopedFixedTextMetric metric;
};

}  // namespace uitest
