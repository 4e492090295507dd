#pragma once
// A screen's picture read as a person reads it. The texts are measured with the fonts' own metrics, as the
// application draws them: the fixed test metric gives capitals, digits and narrow letters other widths than the
// fonts have, so a label sized under it can show its text cut in the application while its picture looks whole.
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include "platform/ui/Driver.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIView.h"

namespace screenstest {

// Texts are measured with the fonts' metrics from here on (the fixture's fixed metric comes back after the test).
inline void useFontMetrics() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango()); }

// Fails, naming the picture, for every text of the window that is cut or clipped where it is drawn, and for every
// text of the key window drawn in the colour of its ground (the driver's "expect legible").
inline void expectReadable(const platform::UIView& window, const std::string& picture) {
    for (const auto& cut : platform::unfittedTexts(window)) ADD_FAILURE() << picture << ": " << cut;
    std::istringstream script("expect legible\n");
    std::ostringstream out, err;
    platform::Driver driver(out, err);
    EXPECT_EQ(driver.run(script, picture), 0) << err.str() << out.str();
}

}  // namespace screenstest
