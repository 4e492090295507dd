#include "screens/common/EmptyResultNote.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

long EmptyResultNote::rowCount(UITableView& table) {
    long rows = 0;
    for (long section = 0; section < table.numberOfSections(); ++section) rows += table.numberOfRowsInSection(section);
    return rows;
}

void EmptyResultNote::update(UITableView& table, const std::string& text, bool resultIsIn) {
    SC_ASSERT_MAIN_THREAD();
    bool show = resultIsIn && !text.empty() && rowCount(table) == 0;
    if (!show) {
        if (label_) label_->setHidden(true);
        return;
    }
    if (!label_) {
        label_ = std::make_shared<UILabel>(CGRectZero);
        label_->setFont(UIFont::boldSystemFontOfSize(17));
        label_->setTextColor(UIColor::colorWithWhite(0.35, 1));
        label_->setBackgroundColor(UIColor::clearColor());
        label_->setTextAlignment(NSTextAlignment::Center);
        label_->setNumberOfLines(0);
        label_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    }
    if (label_->superview().get() != &table) table.addSubview(label_);
    CGRect bounds = table.bounds();
    // Two rows' heights down from the list's top, where the first hits would be.
    label_->setFrame(CGRectMake(20, bounds.origin.y + 44, std::max(0.0, bounds.size.width - 40), 60));
    label_->setText(text);
    label_->setHidden(false);
}
