// The note of an empty list stands centred over the list, 20 points from either side, whatever width the list
// had when the note first showed.
#include <gtest/gtest.h>
#include "platform/ui/UITableView.h"
#include "screens/common/EmptyResultNote.h"

using namespace platform;

TEST(EmptyResultNote, StandsCentredOnceTheListGetsItsWidth) {
    struct Case {
        const char* name;
        double widthWhenShown;  // the list's width when the note first shows
        double widthLater;      // the width it is given afterwards
    } const cases[] = {
        {"shown at its width", 320, 320},
        {"shown while 0 wide", 0, 320},
        {"shown narrower than its margins", 30, 768},
        {"shown on the phone, then turned", 320, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = std::make_shared<UITableView>(CGRectMake(0, 0, c.widthWhenShown, 400));
        EmptyResultNote note;
        note.update(*table, "No results", true);
        ASSERT_TRUE(note.isShown());
        table->setFrame(CGRectMake(0, 0, c.widthLater, 400));
        CGRect frame = note.label()->frame();
        EXPECT_EQ(frame.origin.x, 20);
        EXPECT_EQ(frame.size.width, c.widthLater - 40);
        EXPECT_EQ(frame.origin.y, 44);
        // Shown again, it stays where it is.
        note.update(*table, "No results", true);
        EXPECT_EQ(note.label()->frame(), frame);
    }
}
