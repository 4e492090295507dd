/*
 * Maps a model cell's type to the view class, row count, row cell, title and height that the
 * article lists use. Each function is its own switch over cellType(), so a new cell type has to be
 * added to each of them or it falls to that switch's default. The tablet factory handles the types
 * with tablet views itself and passes the rest to the phone factory. Nothing is stored here; the
 * functions depend on their arguments and the configured look.
 */
#include "screens/catalog/CellFactory.h"
#include "screens/catalog/HtmlCell.h"
#include "screens/catalog/ImageCell.h"
#include "screens/catalog/KeyValueCellIPad.h"
#include "screens/catalog/TextCellIPad.h"
#include "screens/common/ArticleDetailLook.h"

using namespace platform;

namespace {

// The cell is set once the view is fully constructed, so a view class's own override of setCell
// runs; a virtual call from the CellView constructor would not reach it. No layout happens here:
// the caller gives the view its width.
template <class View>
std::shared_ptr<CellView> made(const RCellPtr& cell, UITableViewCellStyle style, const std::string& identifier) {
    auto view = std::make_shared<View>(style, identifier);
    view->setCell(cell);
    return view;
}

}  // namespace

std::shared_ptr<CellView> CellFactory::createCellViewWithCell(const RCellPtr& cell, UITableViewCellStyle style,
                                                              const std::string& identifier) {
    if (!cell) return nullptr;
    switch (cell->cellType()) {
    case RCell::kKeyValueCell: return made<KeyValueCell>(cell, style, identifier);
    case RCell::kHtmlCell: return made<HtmlCell>(cell, style, identifier);
    case RCell::kImageCell: return made<ImageCell>(cell, style, identifier);
    case RCell::kTextCell: return made<TextCell>(cell, style, identifier);
    default: return nullptr;
    }
}

std::shared_ptr<CellView> CellFactoryIPad::createCellViewWithCell(const RCellPtr& cell, UITableViewCellStyle style,
                                                                  const std::string& identifier) {
    if (!cell) return nullptr;
    switch (cell->cellType()) {
    case RCell::kKeyValueCell: return made<KeyValueCellIPad>(cell, style, identifier);
    case RCell::kTextCell: return made<TextCellIPad>(cell, style, identifier);
    // HTML and image cells take this path, and so does an unknown type, for which the phone
    // factory answers null.
    default: return CellFactory::createCellViewWithCell(cell, style, identifier);
    }
}

// Has to agree with cellForRow: a row counted here for which that function answers null would
// leave a list with a row and no cell.
long CellFactoryIPad::numberOfRowsInCell(const RCell& cell) {
    switch (cell.cellType()) {
    case RCell::kTextCell: return TextCellIPad::numberOfRowsInCell(cell);
    case RCell::kKeyValueCell: return KeyValueCellIPad::numberOfRowsInCell(cell);
    case RCell::kHtmlCell:
    case RCell::kImageCell: return 1;
    default: return 0;
    }
}

RCellPtr CellFactoryIPad::cellForRow(long row, const RCellPtr& cell) {
    if (!cell) return nullptr;
    switch (cell->cellType()) {
    case RCell::kTextCell:
    case RCell::kHtmlCell:
    // These cells fill a single row, so row 1 or a negative row has no cell.
    case RCell::kImageCell: return row == 0 ? cell : nullptr;
    case RCell::kKeyValueCell: return KeyValueCellIPad::cellForRow(row, cell);
    default: return nullptr;
    }
}

std::string CellFactoryIPad::titleForCell(const RCell& cell) {
    switch (cell.cellType()) {
    case RCell::kTextCell: return TextCellIPad::titleForCell(cell);
    case RCell::kKeyValueCell: return KeyValueCellIPad::titleForCell(cell);
    // A document or a picture has no title of its own: its section goes without a header text.
    case RCell::kHtmlCell:
    case RCell::kImageCell: return "";
    default: return "unknown cell class";
    }
}

double CellFactoryIPad::cellHeight(const RCell& cell, const UITableView& table) {
    // Without a width there is nothing to measure against, so this comes before the cell's type is
    // looked at.
    if (table.bounds().size.width == 0) return table.rowHeight();
    switch (cell.cellType()) {
    case RCell::kKeyValueCell: return KeyValueCell::cellHeight(cell, table);
    case RCell::kTextCell: return TextCell::cellHeight(cell, table);
    case RCell::kHtmlCell: return HtmlCell::cellHeight(cell, table);
    case RCell::kImageCell: return ImageCell::cellHeight(cell, table);
    default:
        // An unknown type gets one line of the title font plus 10 points.
        return detaillook::fontOr(detaillook::kCatalog, "articleDetailPreviewFontTitle", UIFont::systemFontOfSize(24))
                   ->lineHeight() + 10;
    }
}
