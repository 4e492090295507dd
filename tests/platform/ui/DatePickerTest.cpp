// The date wheel: the days of the device's time zone, a day later by the calendar (also across a change of
// clocks), and the rows it shows in its locale rather than as ISO text.
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include "UiTestSupport.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/RecordingContext.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIWindow.h"
#include "support/TimeZone.h"

using namespace platform;

namespace {

Date utc(int year, int month, int day, int hour, int minute) {
    std::tm tm{};
    tm.tm_year = year - 1900, tm.tm_mon = month - 1, tm.tm_mday = day, tm.tm_hour = hour, tm.tm_min = minute;
    return Date(double(timegm(&tm)));
}

std::string localDay(Date date) {
    UIDatePicker picker(CGRectMake(0, 0, 320, 216));
    picker.setDatePickerMode(UIDatePickerMode::Date);
    picker.setDate(date);
    return picker.displayedText();
}

class DatePickerTest : public uitest::UiTest {};

TEST_F(DatePickerTest, ADayLaterIsTheNextDayOfTheLocalCalendar) {
    struct Case {
        const char* zone;
        Date from;
        const char* day;       // the local day of "from"
        const char* nextDay;   // the local day a calendar day later
    };
    const Case cases[] = {
        // 23:30 in Berlin the evening before the clocks go forward: 24 hours on is already the day after.
        {"Europe/Berlin", utc(2026, 3, 28, 22, 30), "2026-03-28", "2026-03-29"},
        // The evening before they go back: 24 hours on is still the next day, an hour earlier on the clock.
        {"Europe/Berlin", utc(2026, 10, 24, 21, 30), "2026-10-24", "2026-10-25"},
        // Late in the evening in New York is the next day in UTC: the wheel shows the local day.
        {"America/New_York", utc(2026, 12, 16, 3, 0), "2026-12-15", "2026-12-16"},
        {"UTC", utc(2026, 12, 15, 9, 0), "2026-12-15", "2026-12-16"},
    };
    for (const auto& c : cases) {
        testsupport::TimeZone zone(c.zone);
        SCOPED_TRACE(c.zone);
        EXPECT_EQ(localDay(c.from), c.day);
        Date next = UIDatePicker::addingDays(c.from, 1);
        EXPECT_EQ(localDay(next), c.nextDay);
        EXPECT_EQ(localDay(UIDatePicker::addingDays(next, -1)), c.day);
    }
}

// A time the user turns to is rounded down to the interval on the local clock, also where the zone is a
// quarter of an hour off UTC: never a time between the wheel's steps, never the day before.
TEST_F(DatePickerTest, ATimePickedKeepsToTheLocalStepsOfTheInterval) {
    struct Case {
        const char* zone;
        long interval;
        const char* picked;  // local time
        const char* kept;
    };
    const Case cases[] = {
        {"Asia/Kathmandu", 30, "2026-12-16 10:20", "2026-12-16 10:00"},
        {"Asia/Kathmandu", 30, "2026-12-16 00:10", "2026-12-16 00:00"},
        {"Pacific/Chatham", 30, "2026-12-16 00:05", "2026-12-16 00:00"},
        {"America/Los_Angeles", 15, "2026-03-08 03:14", "2026-03-08 03:00"},  // the morning the clocks went on
        {"UTC", 30, "2026-12-16 10:20", "2026-12-16 10:00"},
    };
    for (const auto& c : cases) {
        testsupport::TimeZone zone(c.zone);
        SCOPED_TRACE(std::string(c.zone) + " " + c.picked);
        std::tm tm{};
        ASSERT_TRUE(strptime(c.picked, "%Y-%m-%d %H:%M", &tm));
        tm.tm_isdst = -1;
        UIDatePicker picker(CGRectMake(0, 0, 320, 216));
        picker.setDatePickerMode(UIDatePickerMode::DateAndTime);
        picker.setMinuteInterval(c.interval);
        picker.setDateByUser(Date(double(mktime(&tm))));
        EXPECT_EQ(picker.displayedText(), c.kept);
    }
}

TEST_F(DatePickerTest, TheWheelShowsTheDayAndItsNeighboursInItsLocale) {
    testsupport::TimeZone zone("UTC");
    UIDatePicker picker(CGRectMake(0, 0, 320, 216));
    picker.setDatePickerMode(UIDatePickerMode::Date);
    picker.setDate(utc(2026, 12, 16, 10, 0));
    struct Case {
        const char* locale;
        const char* before;
        const char* chosen;
        const char* after;
    };
    const Case cases[] = {
        {"de_DE", "15. Dezember 2026", "16. Dezember 2026", "17. Dezember 2026"},
        {"fr_FR", "15 décembre 2026", "16 décembre 2026", "17 décembre 2026"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale);
        picker.setLocaleIdentifier(c.locale);
        auto rows = picker.rowTexts();
        ASSERT_EQ(rows.size(), 3u);
        // The longest form that fits may carry the weekday: the day itself is what must be there, never ISO.
        EXPECT_NE(rows[0].find(c.before), std::string::npos) << rows[0];
        EXPECT_NE(rows[1].find(c.chosen), std::string::npos) << rows[1];
        EXPECT_NE(rows[2].find(c.after), std::string::npos) << rows[2];
        EXPECT_EQ(rows[1].find("2026-12-16"), std::string::npos);
    }
    // A day before the earliest one allowed is no row.
    picker.setMinimumDate(utc(2026, 12, 16, 8, 0));
    picker.setLocaleIdentifier("de_DE");
    auto rows = picker.rowTexts();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], "");
    EXPECT_NE(rows[1].find("16. Dezember 2026"), std::string::npos);
}

// A wheel already on screen draws again when a bound moves its date or its language changes: the day it shows
// is the day it holds and sends.
TEST_F(DatePickerTest, AShownWheelRedrawsWhenItsBoundsOrLocaleChange) {
    testsupport::TimeZone zone("UTC");
    auto picker = std::make_shared<UIDatePicker>(CGRectMake(0, 0, 320, 216));
    picker->setDatePickerMode(UIDatePickerMode::Date);
    picker->setLocaleIdentifier("de_DE");
    picker->setDate(utc(2026, 12, 16, 10, 0));
    auto window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
    window->makeKeyAndVisible();
    window->addSubview(picker);
    auto chosenText = [&] {
        UIView::runUpdatePass();
        std::string chosen;
        for (const auto& op : picker->layer()->drawnContent()->ops())
            if (op.kind == RecordingContext::Kind::DrawText && op.font &&
                op.font->pointSize() == UIDatePicker::kChosenFontSize)
                chosen = op.text;
        return chosen;
    };
    EXPECT_NE(chosenText().find("16. Dezember 2026"), std::string::npos);
    picker->setMinimumDate(utc(2026, 12, 18, 9, 0));
    EXPECT_NE(chosenText().find("18. Dezember 2026"), std::string::npos);
    picker->setMinimumDate(std::nullopt);
    picker->setMaximumDate(utc(2026, 12, 17, 9, 0));
    EXPECT_NE(chosenText().find("17. Dezember 2026"), std::string::npos);
    picker->setLocaleIdentifier("fr_FR");
    EXPECT_NE(chosenText().find("17 décembre 2026"), std::string::npos);
}

}  // namespace
