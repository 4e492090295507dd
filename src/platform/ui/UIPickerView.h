#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Date.h"
#include "platform/ui/UIControl.h"

namespace platform {

class UIPickerView;

class UIPickerViewDataSource {
public:
    virtual ~UIPickerViewDataSource() = default;
    virtual long numberOfComponentsInPickerView(UIPickerView&) = 0;
    virtual long numberOfRowsInComponent(UIPickerView&, long component) = 0;
};

// Every message is optional; a row shows its view when the delegate gives one, else its title.
class UIPickerViewDelegate {
public:
    virtual ~UIPickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(UIPickerView&, long /*row*/, long /*component*/) {
        return std::nullopt;
    }
    virtual std::shared_ptr<UIView> viewForRow(UIPickerView&, long /*row*/, long /*component*/,
                                               const std::shared_ptr<UIView>& /*reusing*/) {
        return nullptr;
    }
    virtual void didSelectRow(UIPickerView&, long /*row*/, long /*component*/) {}
    virtual std::optional<double> widthForComponent(UIPickerView&, long) { return std::nullopt; }
    virtual std::optional<double> rowHeightForComponent(UIPickerView&, long) { return std::nullopt; }
};

// Wheels of rows side by side, one selected row per wheel in the middle band. A tap above or below the band
// turns that wheel by one row, and selectRowByUser does what turning a wheel does (the delegate hears
// didSelectRow); selectRow alone tells nobody. 216 points high.
class UIPickerView : public UIView {
public:
    explicit UIPickerView(const CGRect& frame = CGRectZero);

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(const std::shared_ptr<UIPickerViewDataSource>& source);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(const std::shared_ptr<UIPickerViewDelegate>& delegate);
    bool showsSelectionIndicator() const { return showsIndicator_; }
    void setShowsSelectionIndicator(bool shows);

    long numberOfComponents() const;
    long numberOfRowsInComponent(long component) const;
    void reloadAllComponents();
    void reloadComponent(long component);
    // Clamped to the component's rows; −1 when the component has none.
    long selectedRowInComponent(long component) const;
    void selectRow(long row, long component, bool animated);
    void selectRowByUser(long row, long component);
    CGSize rowSizeForComponent(long component) const;
    // What the row shows as text (its title; empty when the delegate gives a view or nothing).
    std::string titleForRow(long row, long component) const;
    std::shared_ptr<UIView> viewForRow(long row, long component) const;
    CGRect rectForComponent(long component) const;

    // The view shown for the row, while the row is in sight (see layoutSubviews); none otherwise.
    std::shared_ptr<UIView> viewShownForRow(long row) const;

    static constexpr double kHeight = 216, kRowHeight = 44;
    static constexpr long kRowsInSight = 2;
    // Row views carry this tag plus their row.
    static constexpr long kRowViewTag = 0x7000000;
    CGSize sizeThatFits(CGSize size) const override { return {size.width > 0 ? size.width : 320, kHeight}; }
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;

private:
    void load();
    std::weak_ptr<UIPickerViewDataSource> dataSource_;
    std::weak_ptr<UIPickerViewDelegate> delegate_;
    bool showsIndicator_ = false;
    std::vector<long> rows_;      // per component
    std::vector<long> selected_;  // per component
    std::vector<std::shared_ptr<UIView>> rowViews_;  // the views of the rows in sight
};

enum class UIDatePickerMode : int { Time = 0, Date = 1, DateAndTime = 2, CountDownTimer = 3 };

// Picks a date (and time) between optional bounds, in steps of the minute interval. Dates the user picks
// (setDateByUser) are rounded down to the interval of the local clock, kept within the bounds and sent as value-changed; setDate
// itself only clamps. A change of a bound, the interval or the locale redraws the wheel, so the day it shows is
// always the one it holds. Days and times are those of the device's time zone (TZ), as the application reads and
// sends the dates it picks. The wheel shows the chosen value in the picker's locale (its identifier, else the
// process's), with the neighbouring values above and below it as on a wheel (rowTexts).
class UIDatePicker : public UIControl {
public:
    explicit UIDatePicker(const CGRect& frame = CGRectZero);

    UIDatePickerMode datePickerMode() const { return mode_; }
    void setDatePickerMode(UIDatePickerMode mode);
    Date date() const { return date_; }
    void setDate(Date date, bool animated = false);
    void setDateByUser(Date date);
    std::optional<Date> minimumDate() const { return minimum_; }
    void setMinimumDate(std::optional<Date> date);
    std::optional<Date> maximumDate() const { return maximum_; }
    void setMaximumDate(std::optional<Date> date);
    long minuteInterval() const { return minuteInterval_; }
    // 1 to 30, dividing 60; other values are ignored.
    void setMinuteInterval(long minutes);
    double countDownDuration() const { return countDown_; }
    void setCountDownDuration(double seconds);
    const std::string& localeIdentifier() const { return locale_; }
    void setLocaleIdentifier(std::string identifier);
    // The value by its mode, machine-readable, in the device's time zone ("2024-05-01", "14:30",
    // "2024-05-01 14:30", "1 h 30 min").
    std::string displayedText() const;
    // The rows the wheel shows, top to bottom, the chosen value in the middle, in the locale: in the date mode
    // the day before, the day, the day after ("15. Dezember 2026", ...); in the time mode the times one
    // interval apart; otherwise the displayed text alone. Rows outside the bounds are empty.
    std::vector<std::string> rowTexts() const;
    // A local calendar day moved by whole days at the same wall-clock time (a day of 23 or 25 hours included).
    static Date addingDays(Date date, int days);

    CGSize sizeThatFits(CGSize size) const override { return {size.width > 0 ? size.width : 320, 216}; }
    void drawRect(const CGRect& rect) override;

    static constexpr double kChosenFontSize = 22;
    static constexpr double kOtherFontSize = 18;

private:
    Date clamp(Date date) const;
    UIDatePickerMode mode_ = UIDatePickerMode::DateAndTime;
    Date date_ = Date::now();
    std::optional<Date> minimum_, maximum_;
    long minuteInterval_ = 1;
    double countDown_ = 0;
    std::string locale_;
};

}  // namespace platform
