/*
 * Helpers for screens that show a department: one takes the aggregate out of a navigator query,
 * one makes a new aggregate from the id of an old one, and one builds a label to stand in for
 * content. They keep no state, and the first two answer null where there is nothing to give, which
 * callers have to check.
 */
#include "screens/catalog/DepartmentScreenQuery.h"
#include <cmath>
#include "foundation/ZDRIdent.h"
#include "model/AggregateDepartment.h"
#include "platform/ui/UILabel.h"

std::shared_ptr<AggregateDepartment> departmentInQuery(const platform::NavigatorQuery& query) {
    auto it = query.find("department");
    if (it == query.end() || !it->second.isObject()) return nullptr;
    return std::dynamic_pointer_cast<AggregateDepartment>(it->second.object());
}

std::shared_ptr<AggregateDepartment> departmentFromStoresAgain(const std::shared_ptr<AggregateDepartment>& department) {
    // A missing department, an ident of another kind and id 0 all leave through the one test
    // below.
    auto ident = std::dynamic_pointer_cast<const ZDRIdent32>(department ? department->ident() : nullptr);
    if (!ident || ident->id32() == 0) return nullptr;
    return AggregateDepartment::makeWithDepartmentId(ident->id32());
}

std::shared_ptr<platform::UILabel> catalogueNote(double width, const std::string& text) {
    constexpr double margin = 20;
    auto note = std::make_shared<platform::UILabel>(platform::CGRectZero);
    note->setText(text);
    note->setFont(platform::UIFont::systemFontOfSize(15));
    note->setTextColor(platform::UIColor::darkGrayColor());
    note->setBackgroundColor(platform::UIColor::clearColor());
    note->setTextAlignment(platform::NSTextAlignment::Center);
    note->setNumberOfLines(0);
    note->setLineBreakMode(platform::NSLineBreakMode::WordWrap);
    // The height is measured for the width the label will have, 280 for a view of 320, with 10000
    // as room enough to wrap. Rounding up keeps the last line from being cut.
    const double textHeight = std::ceil(note->sizeThatFits(platform::CGSizeMake(width - 2 * margin, 10000)).height);
    note->setFrame(platform::CGRectMake(margin, margin, width - 2 * margin, textHeight));
    note->setAutoresizingMask(platform::UIViewAutoresizingFlexibleWidth);
    return note;
}
