#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/MutablePositionList.h"
#include "platform/Subscription.h"
#include "toolkit/TableModelTableViewController.h"

class AggregatePosition;

namespace platform {
class UILabel;
}

// The base of the screens that show one position list and follow its changes: the list detail (and its older
// form), the basket, the favourites. It binds the screen to a list (the rows are the aggregates of the list's
// positions of a quantity above 0, in list order, one section, then any rows a subclass puts after them), keeps
// the rows equal to the list as the list tells its changes, shows a centred label while there are no rows, and
// hides and tints the navigation toolbar when the screen is about to show.
//
// A finished sync may have changed or taken out the articles of the rows, whose aggregates keep the records they
// loaded: the rows are made again then, so that each says what the catalogue holds now.
//
// A list without listeners (an order) is shown the same and simply not followed; an order holds no prices, so its
// rows show the catalogue's prices of today, and a note below them says so (the user must not read them as what
// the order cost). The screen listens from
// setPositionList until another list is set or the screen goes. Never made itself; main thread only, and the
// list it shows is changed on the main thread.
class MutableListViewController : public TableModelTableViewController,
                                  public PositionListPositionListener,
                                  public PositionListListener {
public:
    explicit MutableListViewController(platform::UITableViewStyle style = platform::UITableViewStyle::Plain);
    ~MutableListViewController() override;

    const std::shared_ptr<PositionList>& positionList() const { return positionList_; }
    // The list as a changeable one; none for an order.
    std::shared_ptr<MutablePositionList> mutableList() const {
        return std::dynamic_pointer_cast<MutablePositionList>(positionList_);
    }
    // Binds the list (the same list again does nothing) and rebuilds the rows.
    virtual void setPositionList(std::shared_ptr<PositionList> list);
    void reload();

    virtual std::string emptyListLabelText() const;
    // The note below an order's rows, none for any other list (its view is the table's footer while shown).
    std::string listNoteText() const;
    const std::shared_ptr<platform::UILabel>& listNoteLabel() const { return listNoteLabel_; }
    const std::shared_ptr<platform::UILabel>& emptyListLabel() const { return emptyListLabel_; }
    void updateEmptyListLabelVisibility();

    // The list's changes.
    void addedPosition(const PositionPtr& position, MutablePositionList& list) override;
    void removedPosition(const PositionPtr& position, MutablePositionList& list) override;
    void updatedPosition(const PositionPtr& position, MutablePositionList& list) override;
    void clearedPositionList(MutablePositionList& list) override;
    void changedPositionList(MutablePositionList& list) override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    // The note takes the height its text needs at the turned width.
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;

protected:
    // The row of a position: its aggregate, tied to the results controller.
    DatasourceElementPtr rowForPosition(const PositionPtr& position);
    // Rows that follow the list's own rows (none here); a position added to the list then goes before them.
    virtual std::vector<DatasourceElementPtr> rowsAfterList() const { return {}; }
    // A row's quantity button when the row's article has no stock record: the wheel has nothing to count against,
    // so an alert says why none opens (the article's name and that the shop gives no stock; for an article the
    // catalogue no longer holds, that it is gone, and either that only deleting the line is left, when the wheel
    // would have changed the line itself, or that nothing was saved).
    void tellNoQuantityWithoutStock(AggregatePosition& aggregate, bool wheelChangesTheLine);

private:
    // The list's two listener registrations, in one place.
    void subscribe();
    void unsubscribe();
    void followSyncs();
    // Puts the note of the list shown below the rows, or takes it away (only its own footer, never another's).
    void updateListNote();
    void rowsAfterSync();

    bool followingSyncs_ = false;
    std::shared_ptr<PositionList> positionList_;
    std::shared_ptr<platform::UILabel> emptyListLabel_;
    std::shared_ptr<platform::UILabel> listNoteLabel_;
    platform::Subscription listening_;  // to the list shown, while subscribed
};
