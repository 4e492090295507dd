#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableView.h"

// What a list shows when a search or a listing has no result: one line of text ("Keine Treffer") near the top of
// the list, over its rows' place, instead of a blank page. The note is a label inside the table, made on first
// use and kept; it shows only while the table has no row and the screen says the result is in (a list still
// loading shows its rows' place, not "nothing"). Main thread only.
class EmptyResultNote {
public:
    // Shows the text over the table while it has no rows and `resultIsIn`; hides the note otherwise.
    void update(platform::UITableView& table, const std::string& text, bool resultIsIn);
    // True while the note is shown.
    bool isShown() const { return label_ && !label_->isHidden() && label_->superview() != nullptr; }
    const std::shared_ptr<platform::UILabel>& label() const { return label_; }

    static long rowCount(platform::UITableView& table);

private:
    std::shared_ptr<platform::UILabel> label_;
};
