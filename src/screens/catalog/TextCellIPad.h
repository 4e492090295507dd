#pragma once
#include "screens/catalog/TextCell.h"

// The tablet's text view: no title, the text wrapped within the width less 40, 20 points from the left and 10
// from the top; it reports the height a width needs. Main thread only.
class TextCellIPad : public TextCell {
public:
    TextCellIPad(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                 const std::string& reuseIdentifier = "");

    void layoutCellForWidth(double width) override;
    static long numberOfRowsInCell(const RCell&) { return 1; }
    static std::string titleForCell(const RCell& cell);
    std::string className() const override { return "TextCellIPad"; }
};
