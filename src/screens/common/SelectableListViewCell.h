#pragma once
#include <memory>
#include "screens/common/ListDetailInteraction.h"

namespace platform {
class UIButton;
}

// A position row of the list screens as their table parts see it: a selection button of its own that the
// selection modes show, and the list screen's interaction mode to follow (rows that do not follow it ignore
// the screen). The drawn position rows implement it. Main thread only.
class SelectableListViewCell {
public:
    virtual ~SelectableListViewCell() = default;
    virtual const std::shared_ptr<platform::UIButton>& selectionButton() const = 0;
    virtual void setTableViewDelegate(const std::weak_ptr<ListDetailInteraction>& screen) { (void)screen; }
};
