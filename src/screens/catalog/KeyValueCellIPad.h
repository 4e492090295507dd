#pragma once
#include "screens/catalog/KeyValueCell.h"

// The tablet's key-value view: clear labels, the key wrapped in the text font, the value right-aligned beside it
// or under it; it reports the height a width needs. A key-value cell whose action opens a cell page spreads
// over that page's cells (one row each) in the tablet's lists. Main thread only.
class KeyValueCellIPad : public KeyValueCell {
public:
    KeyValueCellIPad(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                     const std::string& reuseIdentifier = "");

    void layoutCellForWidth(double width) override;

    // The cell page the cell's action opens, none otherwise.
    static std::shared_ptr<const RCellPage> cellPage(const RCell& cell);
    // 1 without such a page, else the number of its cells.
    static long numberOfRowsInCell(const RCell& cell);
    // The cell itself (row 0) without such a page, else that page's row-th cell; none past the end.
    static RCellPtr cellForRow(long row, const RCellPtr& cell);
    static std::string titleForCell(const RCell& cell);

    std::string className() const override { return "KeyValueCellIPad"; }

private:
    double laidOutHeight_ = -1;
};
