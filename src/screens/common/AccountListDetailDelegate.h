#pragma once
#include <cstdint>
#include <memory>
#include <set>
#include "platform/ui/UIImage.h"
#include "screens/common/ListDetailInteraction.h"
#include "toolkit/ZDRTableViewDelegate.h"

namespace platform {
class UIEvent;
class UIButton;
}  // namespace platform

// The list screen that hears the selection: the two mark images, the selection state (0 none, 1 some, 2 all
// selectable rows chosen) and a tap on a row's mark.
class ZDRTableViewSelectionDelegate {
public:
    virtual ~ZDRTableViewSelectionDelegate() = default;
    virtual void selectionDidChange(int32_t state) = 0;
    virtual void accessoryButtonTapped(platform::UIButton& button, const platform::UIEvent* event) = 0;
    virtual platform::UIImagePtr chosenIcon() const = 0;
    virtual platform::UIImagePtr notChosenIcon() const = 0;
};

// The list detail table's delegate: the multi-selection (which rows can be chosen, which are), each row's mark,
// whether a row may be deleted, row heights, and a row tap (open the article, or toggle the row while
// selecting). The list cells read the interaction mode from it. The chosen rows are always selectable rows.
// Main thread only.
class AccountListDetailDelegate : public ZDRTableViewDelegate, public ListDetailInteraction {
public:
    using ZDRTableViewDelegate::ZDRTableViewDelegate;

    int32_t interactionMode() const override { return interactionMode_; }
    void setInteractionMode(int32_t mode) { interactionMode_ = mode; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    void setSelectionDelegate(const std::weak_ptr<ZDRTableViewSelectionDelegate>& delegate) { selectionDelegate_ = delegate; }

    bool isSelectionEnabled() const { return selectionEnabled_; }
    void setSelectionEnabled(bool enabled, platform::UITableView& table);
    void updateSelectableIndexPathsForTableView(platform::UITableView& table);
    void setSelectionForAll(bool all, platform::UITableView& table);
    void toggleSelection(platform::UITableView& table);
    void toggleSelection(platform::UITableView& table, const NSIndexPath& path);
    bool canSelectPosition(const DatasourceElementPtr& element) const;
    void updateSelectionAccessoryForVisibleRows(platform::UITableView& table);
    void updateSelectionAccessoryForCell(platform::UITableViewCell& cell, const NSIndexPath& path);
    void selectionDidChange();
    // 0 none, 1 some, 2 all selectable rows chosen.
    int32_t selectionState() const;

    const std::set<NSIndexPath>& selectedIndexPaths() const { return selected_; }
    const std::set<NSIndexPath>& selectableIndexPaths() const { return selectable_; }

    std::optional<platform::UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(platform::UITableView&,
                                                                                       const NSIndexPath&) override;
    bool shouldIndentWhileEditingRowAtIndexPath(platform::UITableView&, const NSIndexPath&) override { return true; }
    void accessoryButtonTappedForRowWithIndexPath(platform::UITableView& table, const NSIndexPath& path) override;
    void didSelectRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) override;
    void willDisplayCell(platform::UITableView& table, platform::UITableViewCell& cell, const NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView& table, const NSIndexPath& path) override;

private:
    int32_t interactionMode_ = 0;
    bool readOnly_ = false;
    bool selectionEnabled_ = false;
    std::weak_ptr<ZDRTableViewSelectionDelegate> selectionDelegate_;
    std::set<NSIndexPath> selectable_, selected_;
};
