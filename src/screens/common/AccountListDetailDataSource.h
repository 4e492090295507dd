#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "model/MutablePositionList.h"
#include "screens/common/AccountDataSource.h"

// The list detail table's rows: a "List%@" cell per position (ListArticlePositionCell, ListListPositionCell,
// through the class-override lookup), suggestion rows with their "SuggestionHeaderView" header, the basket
// lookup of a position, and deletion by swiping a row.
//
// A swipe deletion removes the position from the list; outside a change batch the list is then stored at once
// (a shopping list keeps itself only when a batch ends, so without that the row would come back after a restart),
// inside a batch the batch's save or cancel decides. Main thread only.
class AccountListDetailDataSource : public AccountDataSource {
public:
    using AccountDataSource::AccountDataSource;

    int32_t interactionMode() const { return interactionMode_; }
    void setInteractionMode(int32_t mode) { interactionMode_ = mode; }
    const std::shared_ptr<PositionList>& positionList() const { return positionList_; }
    void setPositionList(std::shared_ptr<PositionList> list) { positionList_ = std::move(list); }
    void setDelegate(const std::weak_ptr<AsyncTableViewCellDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<AsyncTableViewCellDelegate> delegate() const { return delegate_.lock(); }

    std::string cellClassNameForAsynchronousDatasourceElement(const DatasourceElementPtr& element) const override;
    // The table's own one-element form stays visible beside this one (a plain row's identifier is its class name).
    using AccountDataSource::cellIdentifierForAsynchronousDatasourceElement;
    std::string cellIdentifierForAsynchronousDatasourceElement(const DatasourceElementPtr& element,
                                                               bool isSuggestionCell) const;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const NSIndexPath& path) override;
    bool canEditRowAtIndexPath(platform::UITableView&, const NSIndexPath&) override { return true; }
    bool commitsEditing() const override { return true; }
    void commitEditingStyle(platform::UITableView& table, platform::UITableViewCellEditingStyle style,
                            const NSIndexPath& path) override;

    // The basket's position of the same identity, none when the basket (none: no basket) has none.
    static PositionPtr articleInBasket(const PositionPtr& position, const PositionList* basket);

    // The tag of a suggestion row's header view.
    static constexpr long kSuggestionHeaderTag = 654;

private:
    std::shared_ptr<platform::UITableViewCell> suggestionCell(platform::UITableView& table,
                                                              const DatasourceElementPtr& element, const NSIndexPath& path);

    int32_t interactionMode_ = 0;
    std::shared_ptr<PositionList> positionList_;
    std::weak_ptr<AsyncTableViewCellDelegate> delegate_;
};
