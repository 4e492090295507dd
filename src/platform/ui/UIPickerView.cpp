/*
 * Draws a row picker and a date picker as wheels by hand in drawRect. The row picker copies its
 * row counts from the data source in load(); selection, layout, drawing and taps work from those
 * cached counts, so a source whose counts change needs a reload. Titles, views and sizes are asked
 * of the delegate whenever they are needed. The date picker holds one date, clamped to optional
 * bounds; its setters change the state and ask for a redraw, and drawRect takes its texts from
 * rowTexts(). Calendar steps go through the C library's local time.
 */
#include "platform/ui/UIPickerView.h"
#include <algorithm>
#include <cmath>
#include <ctime>
#include "platform/Locale.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/TextMeasurer.h"

namespace platform {

UIPickerView::UIPickerView(const CGRect& frame) : UIView(frame) {
    // A frame of no height counts as no size given: it gets kHeight, and 320 points of width
    // unless it brought one. A frame with a height is kept as it is.
    if (frame.size.height == 0) setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width > 0 ? frame.size.width : 320, kHeight));
    setBackgroundColor(UIColor::colorWithWhite(0.25));
    // The wheels are drawn for the bounds: a picker widened by a turned device draws them again across it.
    setContentMode(UIViewContentMode::Redraw);
}

// The source is held weakly, so the caller has to keep it alive. Its counts are read here at once.
void UIPickerView::setDataSource(const std::shared_ptr<UIPickerViewDataSource>& source) {
    dataSource_ = source;
    load();
}

// The row counts come from the data source, so a new delegate needs no load(), just new views and
// titles.
void UIPickerView::setDelegate(const std::shared_ptr<UIPickerViewDelegate>& delegate) {
    delegate_ = delegate;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIPickerView::setShowsSelectionIndicator(bool shows) {
    showsIndicator_ = shows;
    setNeedsDisplay();
}

// Takes fresh counts but keeps the selection where it can: with row 7 selected and 5 rows left,
// row 4 becomes the selected one. A source that is gone leaves no components.
void UIPickerView::load() {
    auto source = dataSource();
    long components = source ? std::max(0L, source->numberOfComponentsInPickerView(*this)) : 0;
    rows_.assign(size_t(components), 0);
    // Unlike rows_, this is resized, not reassigned: components that remain keep their selected
    // row and added ones start at row 0.
    selected_.resize(size_t(components), 0);
    for (long c = 0; c < components; ++c) {
        rows_[size_t(c)] = std::max(0L, source->numberOfRowsInComponent(*this, c));
        // An empty component would give an upper limit of −1, below the lower one, which
        // std::clamp does not allow; the inner max makes it 0.
        selected_[size_t(c)] = std::clamp(selected_[size_t(c)], 0L, std::max(0L, rows_[size_t(c)] - 1));
    }
    setNeedsLayout();
    setNeedsDisplay();
}

long UIPickerView::numberOfComponents() const { return long(rows_.size()); }

long UIPickerView::numberOfRowsInComponent(long component) const {
    return component >= 0 && component < numberOfComponents() ? rows_[size_t(component)] : 0;
}

void UIPickerView::reloadAllComponents() { load(); }
// The component is not looked at: every count is read again, as in reloadAllComponents.
void UIPickerView::reloadComponent(long) { load(); }

long UIPickerView::selectedRowInComponent(long component) const {
    // An empty component still stores a 0 in selected_, which is no row, so the count decides
    // here.
    if (component < 0 || component >= numberOfComponents() || rows_[size_t(component)] == 0) return -1;
    return selected_[size_t(component)];
}

// A row out of range goes to the nearest end: row 9 of 5 selects row 4. The animation block just
// notes the change; the new row is stored right after it, so it can be read back without waiting
// for the animation.
void UIPickerView::selectRow(long row, long component, bool animated) {
    if (component < 0 || component >= numberOfComponents() || rows_[size_t(component)] == 0) return;
    long clamped = std::clamp(row, 0L, rows_[size_t(component)] - 1);
    if (animated) UIView::animateWithDuration(0.3, [&] { noteAnimatedChange(); });
    selected_[size_t(component)] = clamped;
    setNeedsLayout();
    setNeedsDisplay();
}

void UIPickerView::selectRowByUser(long row, long component) {
    if (component < 0 || component >= numberOfComponents() || rows_[size_t(component)] == 0) return;
    selectRow(row, component, true);
    // The delegate hears the row as stored after clamping, not the one asked for: a tap above row
    // 0 asks for −1 and reports row 0. It hears this even when the row stays the same.
    if (auto d = delegate()) d->didSelectRow(*this, selected_[size_t(component)], component);
}

// The delegate may set the width, the height, both or neither. Without a width the wheels share
// the bounds less 9 points on either side: 320 points and two wheels give (320 − 18) / 2 = 151
// each.
CGSize UIPickerView::rowSizeForComponent(long component) const {
    auto d = delegate();
    // The delegate's methods take a non-const picker, while this query is const.
    auto& self = const_cast<UIPickerView&>(*this);
    std::optional<double> w = d ? d->widthForComponent(self, component) : std::nullopt;
    std::optional<double> h = d ? d->rowHeightForComponent(self, component) : std::nullopt;
    double share = numberOfComponents() > 0 ? (bounds().size.width - 18) / double(numberOfComponents()) : 0;
    return {w.value_or(share), h.value_or(kRowHeight)};
}

CGRect UIPickerView::rectForComponent(long component) const {
    // The wheels are centred together; the margins are at least 9 points.
    double total = 0;
    for (long c = 0; c < numberOfComponents(); ++c) total += rowSizeForComponent(c).width;
    // Two wheels of 100 points in 320 start at (320 − 200) / 2 = 60 and 160. Wheels wider than the
    // bounds start at 9 and run past the right edge.
    double x = std::max(9.0, (bounds().size.width - total) / 2);
    for (long c = 0; c < component; ++c) x += rowSizeForComponent(c).width;
    return CGRectMake(x, 0, rowSizeForComponent(component).width, bounds().size.height);
}

std::string UIPickerView::titleForRow(long row, long component) const {
    auto d = delegate();
    if (!d) return {};
    return d->titleForRow(const_cast<UIPickerView&>(*this), row, component).value_or("");
}

std::shared_ptr<UIView> UIPickerView::viewForRow(long row, long component) const {
    auto d = delegate();
    // No old view is offered for reuse, so the delegate is asked for a view on every call.
    return d ? d->viewForRow(const_cast<UIPickerView&>(*this), row, component, nullptr) : nullptr;
}

// Rebuilds the row views from nothing on each pass. The old ones go before the delegate is looked
// at, so a picker that lost its delegate keeps none.
void UIPickerView::layoutSubviews() {
    // The rows in sight of each wheel (the selected one and two on either side) show their views, when the
    // delegate gives views; the rows away from the band are drawn faded over them.
    for (auto& v : rowViews_)
        if (v) v->removeFromSuperview();
    rowViews_.clear();
    auto d = delegate();
    if (!d) return;
    for (long c = 0; c < numberOfComponents(); ++c) {
        CGRect comp = rectForComponent(c);
        CGSize row = rowSizeForComponent(c);
        for (long offset = -kRowsInSight; offset <= kRowsInSight; ++offset) {
            long r = selected_[size_t(c)] + offset;
            if (r < 0 || r >= rows_[size_t(c)]) continue;
            auto v = d->viewForRow(*this, r, c, nullptr);
            if (!v) continue;
            // Centres the row on its place relative to the band. At 216 points high with rows of
            // 44, the selected row starts at 108 − 22 = 86 and the row above it at 42.
            double y = CGRectGetMidY(bounds()) + double(offset) * row.height - row.height / 2;
            v->setFrame(CGRectMake(comp.origin.x, y, row.width, row.height));
            if (offset != 0) v->setAlpha(0.55);
            // The tag tells the row but not the component; viewShownForRow finds the view by it.
            v->setTag(kRowViewTag + r);
            addSubview(v);
            rowViews_.push_back(v);
        }
    }
}

// Goes through the views in the order layoutSubviews added them, component by component, so when
// several wheels show the same row the lowest component's view is returned.
std::shared_ptr<UIView> UIPickerView::viewShownForRow(long row) const {
    for (auto& v : rowViews_)
        if (v && v->tag() == kRowViewTag + row) return v;
    return nullptr;
}

void UIPickerView::touchesEnded(const UITouchSet& touches, const UIEvent*) {
    if (touches.empty()) return;
    CGPoint p = touches.front()->locationInView(this);
    for (long c = 0; c < numberOfComponents(); ++c) {
        CGRect comp = rectForComponent(c);
        // The right edge belongs to the next wheel, so a touch where two wheels meet turns one of
        // them.
        if (p.x < comp.origin.x || p.x >= CGRectGetMaxX(comp)) continue;
        // Half a row on either side of the middle is the band, where a tap does nothing. At 216
        // points high with rows of 44, a tap above 86 goes one row back and one below 130 one row
        // on, however far away it is.
        double band = rowSizeForComponent(c).height / 2;
        double mid = CGRectGetMidY(bounds());
        if (p.y < mid - band) selectRowByUser(selected_[size_t(c)] - 1, c);
        else if (p.y > mid + band) selectRowByUser(selected_[size_t(c)] + 1, c);
        return;
    }
}

// Paints back to front: each wheel's white face, its titles, then the translucent band over them.
// Row views are subviews and are not drawn here.
void UIPickerView::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = bounds();
    double mid = CGRectGetMidY(b);
    auto font = UIFont::boldSystemFontOfSize(20);
    for (long comp = 0; comp < numberOfComponents(); ++comp) {
        CGRect r = CGRectInset(rectForComponent(comp), 2, 8);
        c->setFillColor(UIColor::whiteColor());
        c->fillRect(r);
        double rowHeight = rowSizeForComponent(comp).height;
        for (long offset = -kRowsInSight; offset <= kRowsInSight; ++offset) {
            long row = selected_[size_t(comp)] + offset;
            if (row < 0 || row >= rows_[size_t(comp)]) continue;
            double y = mid + double(offset) * rowHeight - font->lineHeight() / 2;
            c->setFillColor(offset == 0 ? UIColor::blackColor() : UIColor::colorWithWhite(0.55));
            c->drawText(titleForRow(row, comp), CGRectMake(r.origin.x + 8, y, r.size.width - 16, font->lineHeight()), font,
                        NSLineBreakMode::TruncateTail, NSTextAlignment::Center);
        }
    }
    if (showsIndicator_ && numberOfComponents() > 0) {
        // The band lies across the wheels' white faces, never beyond them onto the frame around them.
        CGRect faces = CGRectInset(rectForComponent(0), 2, 8);
        // Joins the inset faces from the first wheel to the last, so one band crosses the gaps
        // between them.
        for (long comp = 1; comp < numberOfComponents(); ++comp)
            faces = CGRectUnion(faces, CGRectInset(rectForComponent(comp), 2, 8));
        c->setFillColor(UIColor::colorWithRed(0.4, 0.5, 0.85, 0.35));
        c->fillRect(CGRectMake(faces.origin.x, mid - kRowHeight / 2, faces.size.width, kRowHeight));
    }
}

// ---- date picker ----

UIDatePicker::UIDatePicker(const CGRect& frame) : UIControl(frame) {
    if (frame.size.height == 0) setFrame(CGRectMake(frame.origin.x, frame.origin.y, frame.size.width > 0 ? frame.size.width : 320, 216));
    setBackgroundColor(UIColor::colorWithWhite(0.25));
    setContentMode(UIViewContentMode::Redraw);  // the wheel is drawn for the bounds, as the picker's
}

void UIDatePicker::setDatePickerMode(UIDatePickerMode mode) {
    // The date and the countdown are separate values, so switching the mode changes neither.
    mode_ = mode;
    setNeedsDisplay();
}

// The maximum is applied last, so it wins if the bounds are crossed. std::clamp would be undefined
// for such bounds.
Date UIDatePicker::clamp(Date date) const {
    if (minimum_ && date.seconds < minimum_->seconds) date = *minimum_;
    if (maximum_ && date.seconds > maximum_->seconds) date = *maximum_;
    return date;
}

// The date is kept to the bounds but not rounded to the minute interval, and no action is sent.
void UIDatePicker::setDate(Date date, bool animated) {
    if (animated) UIView::animateWithDuration(0.3, [&] { noteAnimatedChange(); });
    date_ = clamp(date);
    setNeedsDisplay();
}

namespace {

// Seconds the device's clock is ahead of UTC at a moment.
double datePickerUtcOffset(Date date) {
    // Floor, not a plain cast, since a cast rounds moments before 1970 up: −0.5 has to become −1.
    // The offset is the one in force at that moment, summer time included.
    std::time_t t = std::time_t(std::floor(date.seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    return double(tm.tm_gmtoff);
}

}  // namespace

void UIDatePicker::setDateByUser(Date date) {
    // Rounded on the local clock: where the zone is a quarter or three quarters of an hour off UTC (Kathmandu,
    // Chatham), whole steps of UTC time are times between the wheel's steps, and a day's first minutes would
    // round into the day before.
    double step = double(minuteInterval_) * 60;
    // In Kathmandu (20700 s ahead) with a 30-minute interval, 10:50 local is 18300 s into the UTC
    // day: 18300 + 20700 = 39000, floored to 37800, less 20700 gives 17100, which is 10:30 local.
    double offset = datePickerUtcOffset(date);
    date = Date(std::floor((date.seconds + offset) / step) * step - offset);
    Date before = date_;
    setDate(date, true);
    // Compared after setDate has clamped, so a pick held back at a bound the picker already stands
    // on sends nothing.
    if (date_.seconds != before.seconds) sendActionsForControlEvents(UIControlEventValueChanged);
}

// The held date is moved into the new bound at once, without an action. Passing none lifts the
// bound but does not bring an earlier date back.
void UIDatePicker::setMinimumDate(std::optional<Date> date) {
    minimum_ = date;
    date_ = clamp(date_);
    setNeedsDisplay();
}

void UIDatePicker::setMaximumDate(std::optional<Date> date) {
    maximum_ = date;
    date_ = clamp(date_);
    setNeedsDisplay();
}

void UIDatePicker::setMinuteInterval(long minutes) {
    // At least 1 keeps the step that setDateByUser divides by above zero. The held date is not
    // rounded anew; the next pick by the user is.
    if (minutes < 1 || minutes > 30 || 60 % minutes != 0) return;
    minuteInterval_ = minutes;
    setNeedsDisplay();  // the time wheel's neighbours are an interval away
}

void UIDatePicker::setLocaleIdentifier(std::string identifier) {
    locale_ = std::move(identifier);
    setNeedsDisplay();
}

void UIDatePicker::setCountDownDuration(double seconds) {
    // The longest countdown is 23 h 59 min, 86340 s; 90000 s is cut to that.
    countDown_ = std::clamp(seconds, 0.0, 23 * 3600.0 + 59 * 60);
    setNeedsDisplay();
}

std::string UIDatePicker::displayedText() const {
    if (mode_ == UIDatePickerMode::CountDownTimer) {
        // Odd seconds are dropped: 5459 s gives 90 minutes, shown as "1 h 30 min".
        long minutes = long(countDown_ / 60);
        return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
    }
    std::time_t t = std::time_t(std::floor(date_.seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    const char* format = mode_ == UIDatePickerMode::Date ? "%Y-%m-%d" : mode_ == UIDatePickerMode::Time ? "%H:%M" : "%Y-%m-%d %H:%M";
    char buffer[64];
    std::strftime(buffer, sizeof buffer, format, &tm);
    return buffer;
}

Date UIDatePicker::addingDays(Date date, int days) {
    std::time_t t = std::time_t(std::floor(date.seconds));
    std::tm tm{};
    localtime_r(&t, &tm);
    // mktime puts an overflowing day right: 31 January plus one day is day 32, which becomes 1
    // February.
    tm.tm_mday += days;
    tm.tm_isdst = -1;  // the rules of the day reached, not of the day left
    std::time_t moved = std::mktime(&tm);
    if (moved == std::time_t(-1)) return date.adding(86400.0 * days);
    // time_t holds whole seconds, so the fraction is added back.
    return Date(double(moved) + (date.seconds - std::floor(date.seconds)));
}

namespace {

// An identifier that is empty or yields no locale falls back to the process's locale.
Locale pickerLocale(const std::string& identifier) {
    if (!identifier.empty())
        if (auto made = Locale::make(identifier)) return *made;
    return Locale::current();
}

}  // namespace

std::vector<std::string> UIDatePicker::rowTexts() const {
    if (mode_ != UIDatePickerMode::Date && mode_ != UIDatePickerMode::Time) return {displayedText()};
    Locale locale = pickerLocale(locale_);
    bool date = mode_ == UIDatePickerMode::Date;
    // The longest style of the locale that fits the wheel ("Mittwoch, 16. Dezember 2026" is wider than a phone's
    // wheel in its font; "16. Dezember 2026" is not).
    std::vector<DateFormatter::Style> styles = {DateFormatter::Style::Full, DateFormatter::Style::Long,
                                                DateFormatter::Style::Medium};
    if (!date) styles = {DateFormatter::Style::Short};
    // drawRect's white face is 20 points narrower than the bounds; the other 20 leave 10 points of
    // air on either side of the text.
    double room = std::max(0.0, bounds().size.width - 40);
    std::vector<Date> values;
    for (int step = -1; step <= 1; ++step)
        values.push_back(date ? addingDays(date_, step) : date_.adding(double(step * minuteInterval_) * 60));
    std::vector<std::string> rows;
    // Tries the styles from longest to shortest and stops at the first whose widest row fits. The
    // last style is taken even if it does not fit.
    for (size_t i = 0; i < styles.size(); ++i) {
        DateFormatter formatter(date ? styles[i] : DateFormatter::Style::None, date ? DateFormatter::Style::None : styles[i],
                                locale);
        rows.clear();
        double widest = 0;
        for (const Date& value : values) {
            // In the date mode a row is outside only if its text also differs from the bound's.
            // With a minimum of 1 May 20:00, the row for 1 May 18:00 is earlier but still names an
            // allowed day.
            bool outside = (minimum_ && value.seconds < minimum_->seconds &&
                            (date ? formatter.format(value) != formatter.format(*minimum_) : true)) ||
                           (maximum_ && value.seconds > maximum_->seconds &&
                            (date ? formatter.format(value) != formatter.format(*maximum_) : true));
            // An outside row becomes an empty text and is not left out, so the chosen value stays
            // at index 1 of three.
            rows.push_back(outside ? std::string() : formatter.format(value));
            widest = std::max(widest, sizeWithFont(rows.back(), UIFont::boldSystemFontOfSize(kChosenFontSize)).width);
        }
        if (widest <= room || i + 1 == styles.size()) break;
    }
    return rows;
}

// The band is painted before the texts here, so they stand on it. Three rows mean neighbours to
// draw; a single row is the chosen value itself.
void UIDatePicker::drawRect(const CGRect&) {
    CGContext* c = UIGraphicsGetCurrentContext();
    if (!c) return;
    CGRect b = CGRectInset(bounds(), 10, 8);
    c->setFillColor(UIColor::whiteColor());
    c->fillRect(b);
    auto chosen = UIFont::boldSystemFontOfSize(kChosenFontSize);
    auto other = UIFont::systemFontOfSize(kOtherFontSize);
    double h = chosen->lineHeight();
    double mid = CGRectGetMidY(b);
    c->setFillColor(UIColor::colorWithRed(0.4, 0.5, 0.85, 0.35));
    c->fillRect(CGRectMake(b.origin.x, mid - 22, b.size.width, 44));
    auto rows = rowTexts();
    if (rows.size() == 3) {
        // The neighbours a row's height above and below the band, grey as on a wheel.
        double oh = other->lineHeight();
        c->setFillColor(UIColor::colorWithWhite(0.45, 1));
        // In a picker 216 points high the middle is 108 and the band runs from 86 to 130, so the
        // upper neighbour ends at 78 and the lower one starts at 138.
        c->drawText(rows[0], CGRectMake(b.origin.x, mid - 22 - 8 - oh, b.size.width, oh), other, NSLineBreakMode::Clip,
                    NSTextAlignment::Center);
        c->drawText(rows[2], CGRectMake(b.origin.x, mid + 22 + 8, b.size.width, oh), other, NSLineBreakMode::Clip,
                    NSTextAlignment::Center);
    }
    std::string shown = rows.size() == 3 ? rows[1] : rows.empty() ? std::string() : rows.front();
    c->setFillColor(UIColor::blackColor());
    c->drawText(shown, CGRectMake(b.origin.x, mid - h / 2, b.size.width, h), chosen, NSLineBreakMode::Clip,
                NSTextAlignment::Center);
}

}  // namespace platform
