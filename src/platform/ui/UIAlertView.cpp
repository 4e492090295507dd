#include "platform/ui/UIAlertView.h"
#include <algorithm>
#include <cmath>
#include <optional>
#include "platform/RunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWords.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {
std::vector<std::shared_ptr<UIAlertBase>>& queue() {
    static std::vector<std::shared_ptr<UIAlertBase>> q;
    return q;
}
std::vector<UIAlertBase::Record>& records() {
    static std::vector<UIAlertBase::Record> r;
    return r;
}

// The box's measures (points).
constexpr double kBoxWidth = 270, kBoxPad = 16, kButtonHeight = 44, kAccessoryRoom = 56;
// What the box leaves free above and below it on the screen it is centred on (the status bar's height).
constexpr double kScreenMargin = 20;
UIFontPtr titleFont() { return UIFont::boldSystemFontOfSize(17); }
UIFontPtr messageFont() { return UIFont::systemFontOfSize(14); }

struct BoxLayout {
    double titleHeight = 0, messageHeight = 0, buttonsTop = 0, height = 0;
    bool sideBySide = false;
    std::string message;  // as shown: whole, or cut to the box's room
};

constexpr double kTextWidth = kBoxWidth - 2 * kBoxPad;

// The height of a text's lines within the box's width, at most `lines` of them (none: all), the last one kept
// cut with an ellipsis.
double textHeight(const std::string& text, const UIFontPtr& font, double lines = 0) {
    CGSize limit{kTextWidth, lines > 0 ? lines * font->lineHeight() : 0};
    return sizeWithFont(text, font, limit, NSLineBreakMode::TruncateTail).height;
}

// A line of the message as the user broke it (between two line breaks), with the lines it takes in the box.
struct HardLine {
    std::string text;
    size_t lines = 1;
};

std::vector<HardLine> hardLines(const std::string& message, const UIFont& font) {
    std::vector<HardLine> hard;
    for (size_t from = 0;;) {
        const size_t to = message.find('\n', from);
        std::string text = message.substr(from, to == std::string::npos ? std::string::npos : to - from);
        const size_t lines = TextLayout::make(text, font, {kTextWidth, 0}, NSLineBreakMode::WordWrap).lines.size();
        hard.push_back({std::move(text), std::max<size_t>(1, lines)});
        if (to == std::string::npos) return hard;
        from = to + 1;
    }
}

// The line that stands for whole lines left out, saying how many, cut to one line.
std::string leftOutLine(size_t count, const UIFont& font) {
    std::string line = count == 1 ? uiWord("alert_one_line_left_out", "\u2026 1 more line")
                                  : uiWord("alert_lines_left_out", "\u2026 %@ more lines");
    if (const size_t at = line.find("%@"); at != std::string::npos) line.replace(at, 2, std::to_string(count));
    return TextLayout::make(line, font, {kTextWidth, 0}, NSLineBreakMode::TruncateTail, 1).lines.front().text;
}

// Whole lines from the start and from the end within `lines` lines, and between them one line that says how many
// were left out; none when the first line, or the last, alone takes too much room to keep one of each. The end
// has about a third of the room, more when its last line needs it.
std::optional<std::string> wholeLinesWithin(const std::vector<HardLine>& hard, size_t lines, const UIFont& font) {
    if (hard.size() < 3 || lines < 3) return std::nullopt;
    const size_t room = lines - 1;  // beside the line that says what was left out
    size_t tail = hard.size(), tailLines = 0;
    while (tail > 1 && tailLines + hard[tail - 1].lines <= std::max<size_t>(1, lines / 3)) tailLines += hard[--tail].lines;
    if (tail == hard.size()) {
        if (hard.front().lines + hard.back().lines > room) return std::nullopt;
        tailLines = hard[--tail].lines;
    }
    size_t head = 0, headLines = 0;
    while (head < tail && headLines + hard[head].lines + tailLines <= room) headLines += hard[head++].lines;
    if (head == 0) return std::nullopt;
    // What the start leaves of the room goes to the end.
    while (tail - 1 > head && headLines + tailLines + hard[tail - 1].lines <= room) tailLines += hard[--tail].lines;
    std::string shown;
    for (size_t i = 0; i < head; ++i) shown += hard[i].text + "\n";
    shown += leftOutLine(tail - head, font);
    for (size_t i = tail; i < hard.size(); ++i) shown += "\n" + hard[i].text;
    return shown;
}

// The end of the message in one line, after an ellipsis, from the first word that fits whole.
std::string endWithin(const std::string& message, const UIFont& font) {
    const std::string ellipsis = "\u2026";
    std::string end = TextLayout::make(message, font, {kTextWidth, 0}, NSLineBreakMode::TruncateHead, 1).lines.front().text;
    if (!end.starts_with(ellipsis)) return end;
    end.erase(0, ellipsis.size());
    const size_t from = message.size() - end.size();  // line breaks were kept as blanks, byte for byte
    const bool wordStarts = from == 0 || message[from - 1] == ' ' || message[from - 1] == '\n';
    if (const size_t blank = end.find(' '); !wordStarts && blank != std::string::npos) end.erase(0, blank + 1);
    return ellipsis + end;
}

// The message in at most `lines` lines: whole when it fits. A message of many short lines (the articles a list
// could not give, one a line) loses whole lines from its middle, and a line of their own says how many, so that no
// two of them run into one and the user learns that some are not shown. Otherwise its first lines and its last
// ones stay with the middle cut out, the cut marked by an ellipsis that ends the last line kept from the start (cut
// at a character): what makes such a message too long is mostly a name quoted in its middle (a list's, of 254
// characters). The end stays because that is where a message asks its question or says what to do; in one line
// the end is what is kept, the start cut off at an ellipsis.
std::string messageWithin(const std::string& message, size_t lines) {
    const UIFontPtr font = messageFont();
    const std::vector<HardLine> hard = hardLines(message, *font);
    std::vector<std::string> all;  // the lines in the box, each with the number of its hard line
    std::vector<size_t> hardOf;
    for (size_t h = 0; h < hard.size(); ++h) {
        auto laid = TextLayout::make(hard[h].text, *font, {kTextWidth, 0}, NSLineBreakMode::WordWrap).lines;
        if (laid.empty()) laid.push_back({});
        for (auto& line : laid) {
            all.push_back(std::move(line.text));
            hardOf.push_back(h);
        }
    }
    if (all.size() <= lines) return message;
    if (lines <= 1) return endWithin(message, *font);
    const size_t tail = std::max<size_t>(1, lines / 3), head = lines - tail;
    // The cut out runs from the last line kept of the start to the line before the end: across a line break it
    // takes whole lines.
    if (hardOf[head - 1] != hardOf[all.size() - tail - 1])
        if (auto whole = wholeLinesWithin(hard, lines, *font)) return *whole;
    // The line runs on into the next one of the same hard line, cut where the ellipsis fits.
    const bool runsOn = hardOf[head - 1] == hardOf[head];
    std::string cut = all[head - 1] + (runsOn ? " " + all[head] : "\u2026");
    cut = TextLayout::make(cut, *font, {kTextWidth, 0}, NSLineBreakMode::TruncateTail, 1).lines.front().text;
    std::string shown;
    for (size_t i = 0; i + 1 < head; ++i) shown += all[i] + "\n";
    shown += cut;
    for (size_t i = all.size() - tail; i < all.size(); ++i) shown += "\n" + all[i];
    return shown;
}

// The box within `room` points of height: a message (then a title) too long for it keeps the lines that fit, so
// that no line is pushed off the screen above and below the box; at least one line of each stays.
BoxLayout layoutBox(const std::string& title, const std::string& message, long buttons, double room = INFINITY) {
    BoxLayout l;
    l.sideBySide = buttons == 2;
    l.message = message;
    const double gap = title.empty() || message.empty() ? 0 : 6;
    const double buttonsHeight = buttons == 0 ? kAccessoryRoom : kButtonHeight * (l.sideBySide ? 1 : double(buttons));
    if (!title.empty()) l.titleHeight = textHeight(title, titleFont());
    if (!message.empty()) l.messageHeight = textHeight(message, messageFont());
    auto over = [&] { return 2 * kBoxPad + l.titleHeight + gap + l.messageHeight + buttonsHeight - room; };
    auto linesWithin = [](double height, const UIFontPtr& font) {
        return std::max(1.0, std::floor(height / font->lineHeight() + 1e-9));
    };
    if (over() > 0 && l.messageHeight > 0) {
        l.message = messageWithin(message, size_t(linesWithin(l.messageHeight - over(), messageFont())));
        l.messageHeight = textHeight(l.message, messageFont());
    }
    if (over() > 0 && l.titleHeight > 0)
        l.titleHeight = textHeight(title, titleFont(), linesWithin(l.titleHeight - over(), titleFont()));
    l.buttonsTop = kBoxPad + l.titleHeight + gap + l.messageHeight + kBoxPad;
    l.height = std::ceil(l.buttonsTop + buttonsHeight);
    return l;
}
}  // namespace

// Draws an alert's box: a rounded panel with its title, message and buttons (the cancel button in bold).
class AlertBoxView : public UIView {
public:
    explicit AlertBoxView(std::weak_ptr<UIAlertBase> alert) : UIView(CGRectMake(0, 0, kBoxWidth, 100)), alert_(std::move(alert)) {
        setOpaque(false);
        setBackgroundColor(UIColor::clearColor());
    }
    // Sizes the box for a screen of that height.
    BoxLayout fit(double screenHeight) {
        const double room = screenHeight > 2 * kScreenMargin ? screenHeight - 2 * kScreenMargin : INFINITY;
        if (room != room_) setNeedsDisplay();
        room_ = room;
        auto alert = alert_.lock();
        if (!alert) return {};
        // A delegate may change the title, the message or the buttons while the alert is shown (a count going
        // up): the box is drawn again then, or it would go on showing the old words at the same size.
        Shown now{alert->title(), alert->boxMessage(), alert->buttonTitles(), alert->cancelButtonIndex(),
                  alert->destructiveButtonIndex()};
        if (!(now == drawnFor_)) {
            drawnFor_ = std::move(now);
            setNeedsDisplay();
        }
        BoxLayout l = layoutBox(alert->title(), alert->boxMessage(), alert->numberOfButtons(), room_);
        setFrame(CGRectMake(frame().origin.x, frame().origin.y, kBoxWidth, l.height));
        return l;
    }
    void drawRect(const CGRect&) override {
        auto alert = alert_.lock();
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!alert || !c) return;
        BoxLayout l = layoutBox(alert->title(), alert->boxMessage(), alert->numberOfButtons(), room_);
        CGRect b = bounds();
        double r = 10;
        c->beginPath();
        c->moveToPoint(r, 0);
        c->addArc(b.size.width - r, r, r, -M_PI / 2, 0, false);
        c->addArc(b.size.width - r, b.size.height - r, r, 0, M_PI / 2, false);
        c->addArc(r, b.size.height - r, r, M_PI / 2, M_PI, false);
        c->addArc(r, r, r, M_PI, 3 * M_PI / 2, false);
        c->closePath();
        // The dark look: a deep blue translucent panel with a light rim and white writing, so that what the
        // delegate adds (a white spinner) shows on it.
        c->setFillColor(UIColor::colorWithRed(0.08, 0.14, 0.3, 0.94));
        c->setStrokeColor(UIColor::colorWithWhite(1, 0.75));
        c->setLineWidth(2);
        c->drawPath(CGPathDrawingMode::FillStroke);
        double y = kBoxPad;
        c->setFillColor(UIColor::whiteColor());
        if (l.titleHeight > 0) {
            c->drawText(alert->title(), CGRectMake(kBoxPad, y, kTextWidth, l.titleHeight), titleFont(),
                        NSLineBreakMode::TruncateTail, NSTextAlignment::Center);
            y += l.titleHeight;
        }
        if (l.messageHeight > 0) {
            if (l.titleHeight > 0) y += 6;
            c->drawText(l.message, CGRectMake(kBoxPad, y, kTextWidth, l.messageHeight), messageFont(),
                        NSLineBreakMode::WordWrap, NSTextAlignment::Center);
        }
        long n = alert->numberOfButtons();
        for (long i = 0; i < n; ++i) {
            CGRect cell = l.sideBySide ? CGRectMake(i * kBoxWidth / 2, l.buttonsTop, kBoxWidth / 2, kButtonHeight)
                                       : CGRectMake(0, l.buttonsTop + i * kButtonHeight, kBoxWidth, kButtonHeight);
            // Each button a lighter plate (red for the destructive one), the cancel button a darker one.
            CGRect plate = CGRectInset(cell, l.sideBySide ? 8 : 12, 5);
            bool bold = i == alert->cancelButtonIndex();
            c->setFillColor(i == alert->destructiveButtonIndex() ? UIColor::colorWithRed(0.8, 0.12, 0.12)
                            : bold                               ? UIColor::colorWithWhite(1, 0.12)
                                                                 : UIColor::colorWithWhite(1, 0.25));
            c->setStrokeColor(UIColor::colorWithWhite(0, 0.4));
            c->setLineWidth(1);
            c->beginPath();
            c->addRect(plate);
            c->drawPath(CGPathDrawingMode::FillStroke);
            auto font = bold ? UIFont::boldSystemFontOfSize(17) : UIFont::systemFontOfSize(17);
            double h = sizeWithFont(alert->buttonTitleAtIndex(i), font).height;
            c->setFillColor(UIColor::whiteColor());
            c->drawText(alert->buttonTitleAtIndex(i),
                        CGRectMake(cell.origin.x + 4, cell.origin.y + (kButtonHeight - h) / 2, cell.size.width - 8, h),
                        font, NSLineBreakMode::TruncateTail, NSTextAlignment::Center);
        }
    }

private:
    struct Shown {
        std::string title, message;
        std::vector<std::string> buttons;
        long cancel = -1, destructive = -1;
        bool operator==(const Shown&) const = default;
    };
    std::weak_ptr<UIAlertBase> alert_;
    double room_ = INFINITY;  // the height the box may take
    Shown drawnFor_;          // what the box was last fitted to show
};

std::shared_ptr<UIView> UIAlertBase::view() {
    SC_ASSERT_MAIN_THREAD();
    if (!view_) view_ = std::make_shared<AlertBoxView>(std::static_pointer_cast<UIAlertBase>(shared_from_this()));
    auto window = UIWindow::keyWindow();
    std::static_pointer_cast<AlertBoxView>(view_)->fit(window ? window->bounds().size.height
                                                              : UIScreen::mainScreen()->bounds().size.height);
    return view_;
}

std::vector<std::string> UIAlertBase::textsAsDrawn() {
    SC_ASSERT_MAIN_THREAD();
    auto box = view();
    box->layer()->displayIfNeeded();
    std::vector<std::string> texts;
    for (const auto& run : drawnTextRuns(*box))
        if (std::string text = drawnTextAsRead(*box, run); !text.empty()) texts.push_back(std::move(text));
    return texts;
}

std::shared_ptr<const UIImage> UIAlertBase::snapshotWithShownAlerts(UIView& under, double scale) {
    SC_ASSERT_MAIN_THREAD();
    auto picture = under.snapshotImage(scale);
    auto shown = queue();
    // The keyboard lies over a window as over the screen; alerts come above it.
    auto keyboard = dynamic_cast<UIWindow*>(&under) ? UIKeyboard::shared().keyboardWindow() : nullptr;
    if ((shown.empty() && !keyboard) || !picture) return picture;
    CGRect frame = CGRectMake(0, 0, under.bounds().size.width, under.bounds().size.height);
    auto stage = std::make_shared<UIView>(frame);
    auto base = std::make_shared<UIImageView>(picture);
    base->setFrame(frame);
    stage->addSubview(base);
    if (keyboard) {
        keyboard->layoutIfNeeded();
        auto keys = std::make_shared<UIImageView>(keyboard->snapshotImage(scale));
        keys->setFrame(keyboard->frame());
        stage->addSubview(keys);
    }
    // Only the alert on top is seen, over one dimming: the ones under it wait hidden until it goes (its panel is
    // translucent, so a lower box drawn beneath would show its words through it).
    std::shared_ptr<UIView> box, former;
    if (!shown.empty()) {
        auto dim = std::make_shared<UIView>(frame);
        dim->setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
        dim->setOpaque(false);
        stage->addSubview(dim);
        box = shown.back()->view();
        std::static_pointer_cast<AlertBoxView>(box)->fit(frame.size.height);
        former = box->superview();
        CGRect b = box->frame();
        box->setFrame(CGRectMake(std::round((frame.size.width - b.size.width) / 2),
                                 std::round((frame.size.height - b.size.height) / 2), b.size.width, b.size.height));
        stage->addSubview(box);
    }
    auto result = stage->snapshotImage(scale);
    if (box) {
        box->removeFromSuperview();
        if (former) former->addSubview(box);
    }
    return result;
}

long UIAlertBase::addButtonWithTitle(std::string title) {
    SC_ASSERT_MAIN_THREAD();
    buttons_.push_back(std::move(title));
    return static_cast<long>(buttons_.size()) - 1;
}

std::string UIAlertBase::buttonTitleAtIndex(long index) const {
    SC_ASSERT_MAIN_THREAD();
    return index >= 0 && index < numberOfButtons() ? buttons_[index] : std::string();
}

long UIAlertBase::indexOfButtonWithTitle(const std::string& title) const {
    SC_ASSERT_MAIN_THREAD();
    auto it = std::find(buttons_.begin(), buttons_.end(), title);
    return it == buttons_.end() ? -1 : static_cast<long>(it - buttons_.begin());
}

void UIAlertBase::showAlert(const std::string& kind, const std::string& message) {
    SC_ASSERT_MAIN_THREAD();
    if (visible_) return;
    visible_ = true;
    keepAlive_ = std::static_pointer_cast<UIAlertBase>(shared_from_this());
    queue().push_back(keepAlive_);
    records().push_back(Record{kind, title_, message, buttons_, cancel_, destructive_, -1});
    record_ = records().size() - 1;
}

bool UIAlertBase::pressButton(long index) {
    SC_ASSERT_MAIN_THREAD();
    if (!visible_ || index < 0 || index >= numberOfButtons()) return false;
    finish(index, true, true);
    return true;
}

void UIAlertBase::dismissWithClickedButtonIndex(long index, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    if (!visible_) return;
    finish(index, false, animated);
}

void UIAlertBase::finish(long index, bool pressed, bool animated) {
    SC_ASSERT_MAIN_THREAD();
    auto self = keepAlive_;
    visible_ = false;
    auto& q = queue();
    q.erase(std::remove(q.begin(), q.end(), self), q.end());
    if (record_ < records().size()) records()[record_].pressedIndex = index;
    if (pressed) clicked(index);
    willDismiss(index);
    keepAlive_.reset();
    auto done = [self, index] { self->didDismiss(index); };
    // The did-dismiss call comes after the fade, always on a later turn.
    RunLoop::main()->postDelayed(done, Clock::fromSeconds(animated ? 0.2 : 0));
}

std::vector<std::shared_ptr<UIAlertBase>> UIAlertBase::shownAlerts() { return queue(); }

std::shared_ptr<UIAlertBase> UIAlertBase::topAlert() { return queue().empty() ? nullptr : queue().back(); }

const std::vector<UIAlertBase::Record>& UIAlertBase::history() { return records(); }

void UIAlertBase::clearHistory() { records().clear(); }

void UIAlertBase::dismissAllSilently() {
    auto all = std::move(queue());
    queue().clear();
    for (auto& a : all) {
        a->visible_ = false;
        a->keepAlive_.reset();
    }
}

// ---- UIAlertView

UIAlertView::UIAlertView(std::string title, std::string message, std::shared_ptr<UIAlertViewDelegate> delegate,
                         const std::string& cancelButtonTitle, const std::vector<std::string>& otherButtonTitles)
    : message_(std::move(message)), delegate_(delegate) {
    setTitle(std::move(title));
    if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
}

void UIAlertView::setTextFieldAtIndex(size_t index, std::string text) {
    if (fields_.size() <= index) fields_.resize(index + 1);
    fields_[index] = std::move(text);
}

void UIAlertView::show() {
    if (isVisible()) return;
    if (auto d = delegate()) d->willPresentAlertView(*this);
    showAlert("alert", message_);
    if (auto d = delegate()) d->didPresentAlertView(*this);
}

void UIAlertView::clicked(long index) {
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(*this, index);
}
void UIAlertView::willDismiss(long index) {
    if (auto d = delegate()) d->alertViewWillDismissWithButtonIndex(*this, index);
}
void UIAlertView::didDismiss(long index) {
    if (auto d = delegate()) d->alertViewDidDismissWithButtonIndex(*this, index);
}
void UIAlertView::cancelled() {
    if (auto d = delegate()) d->alertViewCancel(*this);
}

// ---- UIActionSheet

UIActionSheet::UIActionSheet(std::string title, std::shared_ptr<UIActionSheetDelegate> delegate,
                             const std::string& cancelButtonTitle, const std::string& destructiveButtonTitle,
                             const std::vector<std::string>& otherButtonTitles)
    : delegate_(delegate) {
    setTitle(std::move(title));
    if (!destructiveButtonTitle.empty()) setDestructiveButtonIndex(addButtonWithTitle(destructiveButtonTitle));
    for (auto& t : otherButtonTitles) addButtonWithTitle(t);
    if (!cancelButtonTitle.empty()) setCancelButtonIndex(addButtonWithTitle(cancelButtonTitle));
}

void UIActionSheet::showFrom(const std::string& kind, const std::shared_ptr<UIView>& view) {
    if (isVisible()) return;
    shownFrom_ = kind;
    shownIn_ = view;
    showAlert("actionSheet", "");
}

void UIActionSheet::showInView(const std::shared_ptr<UIView>& view) { showFrom("view", view); }
void UIActionSheet::showFromTabBar(const std::shared_ptr<UIView>& tabBar) { showFrom("tabBar", tabBar); }
void UIActionSheet::showFromToolbar(const std::shared_ptr<UIView>& toolbar) { showFrom("toolbar", toolbar); }
void UIActionSheet::showFromRect(const CGRect&, const std::shared_ptr<UIView>& view, bool) { showFrom("rect", view); }
void UIActionSheet::showFromBarButtonItem(const std::shared_ptr<UIBarButtonItem>& item, bool) {
    showFrom("barButtonItem", item ? item->view() : nullptr);
}

void UIActionSheet::clicked(long index) {
    if (auto d = delegate()) d->actionSheetClickedButtonAtIndex(*this, index);
}
void UIActionSheet::willDismiss(long index) {
    if (auto d = delegate()) d->actionSheetWillDismissWithButtonIndex(*this, index);
}
void UIActionSheet::didDismiss(long index) {
    if (auto d = delegate()) d->actionSheetDidDismissWithButtonIndex(*this, index);
}
void UIActionSheet::cancelled() {
    if (auto d = delegate()) d->actionSheetCancel(*this);
}

}  // namespace platform
