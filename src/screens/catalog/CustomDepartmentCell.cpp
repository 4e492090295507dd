/*
 * Draws a department row as one picture and keeps it current while its department or icon changes.
 * A content update moves the listener registrations to the bound object, each notification asks
 * for the background to be drawn again, and drawing reads the object afresh. Reuse drops the
 * registrations and the icon.
 */
#include "screens/catalog/CustomDepartmentCell.h"
#include <cmath>
#include "model/AggregateDepartment.h"
#include "model/RDepartment.h"
#include "model/RImage.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/CGContext.h"

using namespace platform;
using namespace celldrawing;

CustomDepartmentCell::CustomDepartmentCell() = default;

CustomDepartmentCell::~CustomDepartmentCell() = default;

void CustomDepartmentCell::unsubscribe() {
    subscriptions_.clear();
    listenedToAddress_ = nullptr;
}

// Runs on each content update, so an unchanged binding returns early instead of registering twice.
// The stored address is only compared, not dereferenced.
void CustomDepartmentCell::followBinding() {
    auto bound = std::dynamic_pointer_cast<AggregateObject>(object());
    if (bound.get() == listenedToAddress_) return;
    unsubscribe();
    if (!bound) return;
    // shared_from_this needs a cell already owned by a shared_ptr, so this cannot run from the
    // constructor.
    auto self = std::static_pointer_cast<CustomDepartmentCell>(shared_from_this());
    if (auto department = std::dynamic_pointer_cast<AggregateDepartment>(bound))
        subscriptions_.push_back(department->addDepartmentListener(std::static_pointer_cast<DepartmentListener>(self)));
    subscriptions_.push_back(bound->addIconListener(std::static_pointer_cast<IconListener>(self)));
    listenedToAddress_ = bound.get();
}

void CustomDepartmentCell::updateContentView(UIView&) {
    SC_ASSERT_MAIN_THREAD();
    followBinding();
}

void CustomDepartmentCell::layoutSubviews() {
    CustomTableViewCell::layoutSubviews();
    redraw();
}

void CustomDepartmentCell::prepareForReuse() {
    // Clearing the address as well makes the next content update register again, even for the same
    // object.
    unsubscribe();
    forgetIcon();
    CustomTableViewCell::prepareForReuse();
}

void CustomDepartmentCell::updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject&) { doRefreshBackground(); }
void CustomDepartmentCell::updatedIcon(const RecordPtr<RImage>&, AggregateObject&) { doRefreshBackground(); }

void CustomDepartmentCell::drawStaticCellContent(CGContext& context, const CGRect& bounds) {
    auto department = std::dynamic_pointer_cast<AggregateDepartment>(object());
    if (!department) return;
    double c = highlightOffset(drawsHighlighted());
    double W = bounds.size.width, H = bounds.size.height;
    auto icon = department->icon();
    // Drawn before the record is checked, so a department without a record still shows its icon
    // panel.
    drawIconPanel(context, icon, c, H);
    auto record = department->department();
    if (!record) return;
    // The row is one picture: its label is how the driver and assistive tools read it.
    setAccessibilityLabel(record->name());
    CGSize size = sizeWithFont(record->name(), bold18(), CGSizeMake(W - 115, H - 6), NSLineBreakMode::TruncateTail);
    // With H = 70 and a text height of 22 the name starts at y = 24. The highlight offset c is
    // added after rounding, so it shifts the name without changing its rounded size.
    CGRect place = CGRectIntegral(CGRectMake(61, (H - size.height) / 2, size.width, size.height));
    place.origin.y += c;
    drawLine(context, record->name(), place, bold18(), black());
}
