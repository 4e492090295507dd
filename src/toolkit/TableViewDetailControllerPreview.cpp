/*
 * Lays out a text beside a "more" button and sends a tap on the button to the URL navigator with
 * the action given at construction. The constructor only stores its arguments; the subviews are
 * made in loadView(), so changing the text has to load the view first.
 */
#include "toolkit/TableViewDetailControllerPreview.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIFont.h"
#include "platform/ThreadChecker.h"

using namespace platform;

TableViewDetailControllerPreview::TableViewDetailControllerPreview(const CGRect& frame, std::string description,
                                                                   URLAction action)
    : description_(std::move(description)), action_(std::move(action)), frame_(frame) {}

void TableViewDetailControllerPreview::loadView() {
    CGRect frame = frame_;
    auto panel = std::make_shared<UIView>(frame);
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    double w = frame.size.width, h = frame.size.height;
    // With a frame of 300 x 100 the text gets x 5 to 205 and y 5 to 95, and the button below is
    // centred at (250, 50), the middle of the right third.
    textView_ = std::make_shared<UITextView>(CGRectMake(5, 5, w * 2 / 3, h - 10));
    textView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    textView_->setBackgroundColor(UIColor::redColor());
    textView_->setUserInteractionEnabled(false);
    textView_->setText(description_);
    panel->addSubview(textView_);
    // The application's push button: the bold system font, the localised "more", sized to its text.
    button_ = std::make_shared<UIButton>();
    button_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(UIFont::kSystemFontSize));
    button_->setTitle(ZDRLocalization::sharedLocalization().localizedStringForKey("more"), UIControlStateNormal);
    // Comes after the font and title, which decide the size, and before the centring, which needs
    // the final size.
    button_->sizeToFit();
    button_->setCenter({w * 5 / 6, h / 2});
    button_->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin);
    // The panel holds the button and the button its handler, so a strong pointer here would keep
    // the controller alive through its own view.
    std::weak_ptr<TableViewDetailControllerPreview> weak =
        std::static_pointer_cast<TableViewDetailControllerPreview>(shared_from_this());
    button_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->click();
    }, UIControlEventTouchUpInside);
    panel->addSubview(button_);
    setView(panel);
}

void TableViewDetailControllerPreview::click() { URLNavigator::shared().openURLAction(action_); }

void TableViewDetailControllerPreview::setDescription(const std::string& description) {
    SC_ASSERT_MAIN_THREAD();
    // Loading creates textView_, which the lines below use without a null check.
    auto panel = view();  // made on first use
    if (description != description_) {
        description_ = description;
        textView_->setText(description_);
    }
    // Set even when the text is unchanged, so visibility follows the current text after each call.
    panel->setHidden(description_.empty());
}
