#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIBarItems.h"
#include "screens/common/MutableListViewController.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ZDRTab.h"

class FavoriteList;
class FavoriteListDataSource;

// The favourites tab ("favorites"): one row per article the user marked as a favourite, in the order they were
// marked. A row's quantity button adds the article to the basket through the shared quantity picker (context 7,
// its icon flying to the basket tab), a row tap opens the article, a swipe or the edit mode's delete control
// removes the favourite at once (no batch, no undo; the stored favourite is deleted too). The quantity button of
// a favourite whose article the catalogue no longer holds adds nothing and says so: the article is gone, nothing
// went into the basket, the favourite can be deleted.
//
// The list is the application delegate's favourites list, which loads the stored favourites at start and stores
// each change, so the tab shows after a restart what it showed before. The picker counts what the basket
// already holds of the article against the per-order limit, as every other add to the basket does.
//
// Tab: title "favorites"; icon from the shop string "favoriteTabIcon" (else "tabbar_favorite.pdf"), the selected
// and normal icons through "controlStateSelected" / "controlStateNormal", font "tabItemFont".
//
// Made once as a tab root and kept by the tab bar; follows the favourites list from its creation. Main thread only.
class FavoriteListViewController : public MutableListViewController,
                                   public AsyncTableViewCellDelegate,
                                   public ZDRTabBarProtocol {
public:
    FavoriteListViewController();

    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    std::shared_ptr<FavoriteList> favoriteList() const;
    std::string emptyListLabelText() const override { return localized("favorite_list_is_empty"); }
    std::string backgroundPrefix() const override { return "favorites"; }
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;

    std::string iconImageName() const;
    platform::UIImagePtr tabIcon() const;
    platform::UIImagePtr tabIconOn() const;
    platform::UIImagePtr tabIconOff() const;
    std::shared_ptr<ZDRTab> zdrTabBarItem() override { return zdrTab_; }
    void setZdrTabBarItem(std::shared_ptr<ZDRTab> tab) override { zdrTab_ = std::move(tab); }

    // A row's quantity button: the article one step into the basket, or the wheel.
    void actionOccurredForCell(AsyncTableViewCell& cell, platform::Object* sender) override;
    // The edit item: every row shows its delete control while editing.
    void setEditing(bool editing, bool animated) override;
    void updateEditingButtonText(bool editing);
    const std::shared_ptr<platform::UIBarButtonItem>& editItem() const { return editItem_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    std::shared_ptr<ZDRTab> zdrTab_;
    std::shared_ptr<platform::UIBarButtonItem> editItem_;
};
