#include "screens/common/EmptyResultNote.h"
#include <algorithm>
#include "platform/ThreadChecker.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIFont.h"

using namespace platform;

namespace {

// The note keeps its margins from the list's sides at whatever width the list has. A list can still be 0 wide
// when the note first shows (a screen not yet laid out): the list's autoresizing hands the label a new frame
// once the list gets its width, and the label takes its place from the list then instead of growing from the
// margin it had at width 0 (which would leave it off centre and past the list's right edge).
class NoteLabel : public UILabel {
public:
    static constexpr double kMargin = 20;
    static constexpr double kTop = 44;  // two rows' heights down from the list's top, where the first hits would be
    static constexpr double kHeight = 60;

    void setFrame(const CGRect& frame) override {
        auto list = superview();
        if (!list) return UILabel::setFrame(frame);
        CGRect bounds = list->bounds();
        UILabel::setFrame(CGRectMake(bounds.origin.x + kMargin, frame.origin.y,
                                     std::max(0.0, bounds.size.width - 2 * kMargin), kHeight));
    }
};

}  // namespace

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
        label_ = std::make_shared<NoteLabel>();
        label_->setFont(UIFont::boldSystemFontOfSize(17));
        label_->setTextColor(UIColor::colorWithWhite(0.35, 1));
        label_->setBackgroundColor(UIColor::clearColor());
        label_->setTextAlignment(NSTextAlignment::Center);
        label_->setNumberOfLines(0);
        label_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    }
    if (label_->superview().get() != &table) table.addSubview(label_);
    label_->setFrame(CGRectMake(0, table.bounds().origin.y + NoteLabel::kTop, 0, NoteLabel::kHeight));
    label_->setText(text);
    label_->setHidden(false);
}
