/*
 * Builds and lays out a plain form: rows of a grey label and a value with a thin rule under each,
 * then a body text below them. The constructor only sets up the two buttons, which report through
 * the handler. Content is stored by setContent and turned into views by fill, which rebuilds
 * everything from the stored lines and body. A refill happens when content changes after loading,
 * or when layout gives the root a width other than the one last filled for.
 */
#include "platform/ui/ComposeFormViewController.h"
#include <algorithm>
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWords.h"

namespace platform {

namespace {
constexpr double kLineHeight = 44, kFormMargin = 10, kTextInset = 12;

// The form's root: it tells the form when it is laid out, so that the rows are measured again at the width the
// form is finally shown at (a wrapped value on a phone stays on one line on a tablet).
class ComposeFormView : public UIView {
public:
    using UIView::UIView;
    std::function<void(double)> laidOut;
    void layoutSubviews() override {
        UIView::layoutSubviews();
        if (laidOut) laidOut(bounds().size.width);
    }
};
}

ComposeFormViewController::ComposeFormViewController(std::function<void(bool)> handler) : handler_(std::move(handler)) {
    // weak_from_this() is still empty inside a constructor, so both buttons capture this directly
    // and must not fire once the controller is gone.
    auto cancel = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Cancel, [this](UIBarButtonItem&) {
        if (handler_) handler_(false);
    });
    auto send = std::make_shared<UIBarButtonItem>(uiWord("send", "Send"), UIBarButtonItemStyle::Done, [this](UIBarButtonItem&) {
        if (handler_) handler_(true);
    });
    navigationItem()->setLeftBarButtonItem(cancel);
    navigationItem()->setRightBarButtonItem(send);
}

std::string ComposeFormViewController::joined(const std::vector<std::string>& parts) {
    std::string out;
    // The separator goes in only once there is output: "a" and "b" give "a", then "a, b". An empty
    // list gives an empty string.
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

void ComposeFormViewController::setContent(std::vector<Line> lines, std::string body) {
    lines_ = std::move(lines);
    body_ = std::move(body);
    // Before the view is loaded the content is only kept; loadView fills from it later.
    if (isViewLoaded()) fill();
}

void ComposeFormViewController::loadView() {
    auto root = std::make_shared<ComposeFormView>(CGRectMake(0, 0, 320, 416));
    // The controller holds the root view and the root holds this closure, so a strong pointer here
    // would keep both alive forever.
    std::weak_ptr<Object> weak = weak_from_this();
    root->laidOut = [weak](double width) {
        auto self = std::static_pointer_cast<ComposeFormViewController>(weak.lock());
        // Layout passes at an unchanged width are ignored, so the rows are not rebuilt each time.
        if (self && width != self->filledWidth_) self->fill();
    };
    root->setBackgroundColor(UIColor::whiteColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
    // Must follow setView, because fill takes the root from view().
    fill();
}

void ComposeFormViewController::fill() {
    auto root = view();
    // Iterates over a copy, since removing a subview changes the root's own list.
    for (auto& sub : std::vector<std::shared_ptr<UIView>>(root->subviews())) sub->removeFromSuperview();
    double width = root->bounds().size.width;
    filledWidth_ = width;
    double y = 0;
    for (const auto& [label, value] : lines_) {
        auto name = std::make_shared<UILabel>(CGRectMake(kFormMargin, y, 80, kLineHeight));
        name->setText(label);
        name->setTextColor(UIColor::grayColor());
        name->setFont(UIFont::systemFontOfSize(15));
        root->addSubview(name);
        double nameWidth = sizeWithFont(label, name->font()).width + 6;
        double textWidth = width - 2 * kFormMargin - nameWidth;
        auto text = std::make_shared<UILabel>(CGRectMake(kFormMargin + nameWidth, y, textWidth, kLineHeight));
        text->setText(value);
        text->setFont(UIFont::systemFontOfSize(15));
        // A long subject or attachment name wraps and its row grows: the user sees the whole of what is sent.
        text->setNumberOfLines(0);
        text->setLineBreakMode(NSLineBreakMode::WordWrap);
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        // A value 36 high needs 36 + 24 = 60; one 18 high would need 42 and gets the minimum of
        // 44.
        double rowHeight = std::max(kLineHeight, text->sizeThatFits({textWidth, 0}).height + 2 * kTextInset);
        text->setFrame(CGRectMake(kFormMargin + nameWidth, y, textWidth, rowHeight));
        root->addSubview(text);
        // The rule takes the row's last point: a row from 0 to 44 has it at 43, and the next row
        // starts at 44.
        auto rule = std::make_shared<UIView>(CGRectMake(0, y + rowHeight - 1, width, 1));
        rule->setBackgroundColor(UIColor::colorWithWhite(0.85));
        rule->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        root->addSubview(rule);
        y += rowHeight;
    }
    // The zero height is a placeholder until the text is measured at this same width.
    auto body = std::make_shared<UILabel>(CGRectMake(kFormMargin, y + kFormMargin, width - 2 * kFormMargin, 0));
    body->setText(body_);
    body->setNumberOfLines(0);
    body->setFont(UIFont::systemFontOfSize(15));
    body->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    CGSize size = body->sizeThatFits({width - 2 * kFormMargin, 0});
    body->setFrame(CGRectMake(kFormMargin, y + kFormMargin, width - 2 * kFormMargin, size.height));
    root->addSubview(body);
}

}  // namespace platform
