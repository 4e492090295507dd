#pragma once
#include <memory>
#include <string>
#include "model/RPage.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"

class CellView;

// The view class for a page model cell, by the cell's exact class: key-value, HTML, image and text cells get
// their views; any other class none. The view is made with the style and reuse identifier and given the cell.
class CellFactory {
public:
    static std::shared_ptr<CellView> createCellViewWithCell(const RCellPtr& cell, platform::UITableViewCellStyle style,
                                                            const std::string& reuseIdentifier);
};

// The tablet's factory: the tablet key-value and text views (HTML and image cells get the phone views), and the
// rows a model cell spreads over in the tablet's lists: a text, HTML or image cell one row (the cell itself), a
// key-value cell one or the cells of the cell page its action opens, any other none.
class CellFactoryIPad {
public:
    static std::shared_ptr<CellView> createCellViewWithCell(const RCellPtr& cell, platform::UITableViewCellStyle style,
                                                            const std::string& reuseIdentifier);
    static long numberOfRowsInCell(const RCell& cell);
    static RCellPtr cellForRow(long row, const RCellPtr& cell);
    // A text cell's title, a key-value cell's key, nothing for an HTML or image cell, else "unknown cell class".
    static std::string titleForCell(const RCell& cell);
    // The table's row height for a table of width 0; else the row height of the cell's kind.
    static double cellHeight(const RCell& cell, const platform::UITableView& table);
};
