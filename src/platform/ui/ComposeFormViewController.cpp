#include "platform/ui/ComposeFormViewController.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWords.h"

namespace platform {

namespace {
constexpr double kLineHeight = 44, kMargin = 10;
}

ComposeFormViewController::ComposeFormViewController(std::function<void(bool)> handler) : handler_(std::move(handler)) {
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
    for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
    return out;
}

void ComposeFormViewController::setContent(std::vector<Line> lines, std::string body) {
    lines_ = std::move(lines);
    body_ = std::move(body);
    if (isViewLoaded()) fill();
}

void ComposeFormViewController::loadView() {
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, 320, 416));
    root->setBackgroundColor(UIColor::whiteColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
    fill();
}

void ComposeFormViewController::fill() {
    auto root = view();
    for (auto& sub : std::vector<std::shared_ptr<UIView>>(root->subviews())) sub->removeFromSuperview();
    double width = root->bounds().size.width;
    double y = 0;
    for (const auto& [label, value] : lines_) {
        auto name = std::make_shared<UILabel>(CGRectMake(kMargin, y, 80, kLineHeight));
        name->setText(label);
        name->setTextColor(UIColor::grayColor());
        name->setFont(UIFont::systemFontOfSize(15));
        root->addSubview(name);
        double nameWidth = sizeWithFont(label, name->font()).width + 6;
        auto text = std::make_shared<UILabel>(
            CGRectMake(kMargin + nameWidth, y, width - 2 * kMargin - nameWidth, kLineHeight));
        text->setText(value);
        text->setFont(UIFont::systemFontOfSize(15));
        text->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        root->addSubview(text);
        auto rule = std::make_shared<UIView>(CGRectMake(0, y + kLineHeight - 1, width, 1));
        rule->setBackgroundColor(UIColor::colorWithWhite(0.85));
        rule->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        root->addSubview(rule);
        y += kLineHeight;
    }
    auto body = std::make_shared<UILabel>(CGRectMake(kMargin, y + kMargin, width - 2 * kMargin, 0));
    body->setText(body_);
    body->setNumberOfLines(0);
    body->setFont(UIFont::systemFontOfSize(15));
    body->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    CGSize size = body->sizeThatFits({width - 2 * kMargin, 0});
    body->setFrame(CGRectMake(kMargin, y + kMargin, width - 2 * kMargin, size.height));
    root->addSubview(body);
}

}  // namespace platform
