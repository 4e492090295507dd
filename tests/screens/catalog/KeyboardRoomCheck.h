#pragma once
#include <gtest/gtest.h>
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UIWindow.h"

// The search results' room above the keyboard, as the search tab and a department's search both keep it: the
// part of the results table the keys cover (they lie along the window's bottom, laid out in the interface's turn)
// is the table's bottom inset and its scroll indicators', and hits fewer than fill the table still scroll up out
// from under the keys.
inline void expectResultsRoomAboveKeys(platform::UITableView& results, platform::UIWindow& window) {
    ASSERT_TRUE(results.superview());
    platform::CGRect table = results.superview()->convertRectToView(results.frame(), nullptr);
    double keysTop = window.bounds().size.height - platform::UIKeyboard::keysHeight();
    ASSERT_GT(platform::CGRectGetMaxY(table), keysTop);
    EXPECT_EQ(results.contentInset().bottom, platform::CGRectGetMaxY(table) - keysTop);
    EXPECT_EQ(results.scrollIndicatorInsets().bottom, platform::CGRectGetMaxY(table) - keysTop);
    EXPECT_TRUE(results.alwaysBounceVertical());
}
