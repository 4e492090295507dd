#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "model/AggregateLongtail.h"
#include "model/RPage.h"
#include "model/User.h"
#include "platform/Subscription.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"
#include "toolkit/TableModelTableViewController.h"

class AggregateDepartment;
class RSupplier;
namespace platform {
class UIActivityIndicatorView;
class UIButton;
class UILabel;
}  // namespace platform

// The list of one catalogue department: its sub-departments and articles (teasers first, then the children
// in the record's order, articles hidden at the preferred warehouse left out), and on request its long tail.
// The same screen lists a supplier's departments, a given list of objects ("objList"), the articles of a
// content page's action, and, in a popover, an empty list that only searches.
//
// How it is made: the router opens it for departments of style 0 and 3 (and 1 below the root) through
// initWithNavigatorSelector("initWithDepartment:query:") with the aggregate in the query's "department";
// "catalog/department" through initWithNavigatorURL ("objList", "supplier", "isPopover"); and
// "catalog/articlepage/..." through "initWithArticlesIds:" ("articlesAction").
//
// Rows: the department aggregate answers its children at once or later (updatedChildren, on the main thread);
// each new list replaces the results controller's content while the table is detached from the view, so it
// ends in one reload of the table, never in a run of animated row changes.
//
// Options of the shop configuration: "hasDepartmentSearch" (a search bar above the first row that finds only
// the rows listed here), "hasLongtail" (a "load more" footer for departments of at least 10 articles).
//
// Listening: the screen registers as children and detail listener of its department and as user listener of
// the local user in subscribe() and keeps each registration's handle; when the screen goes away it leaves them
// all and the department drops its children, so the next screen for it loads them anew. Main thread only.
//
// After a sync that changed the stores the screen shows the catalogue as it is now: its department (or a
// supplier's departments) made again from the stores, and its own search run again. A department the sync took
// out leaves no row behind: the list empties and says so ("department_gone_from_catalogue"), and a supplier's
// department the sync took out leaves that supplier's list.
class DepartmentTableController : public TableModelTableViewController,
                                  public ChildrenListener,
                                  public DepartmentListener,
                                  public DepartmentDetailListener,
                                  public LongtailListener,
                                  public UserListener,
                                  public AggregateLongtailDelegate,
                                  public AsyncTableViewCellDelegate {
public:
    static constexpr double kPopoverWidth = 384;
    static constexpr double kPopoverHeight = 1024;
    static constexpr double kSearchBarWidth = 225;
    static constexpr size_t kLongtailMinimumArticles = 10;

    DepartmentTableController();
    ~DepartmentTableController() override;

    // The navigator's initialisers.
    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // The department's children (a supplier's single department when no department is given).
    void initWithDepartment(std::shared_ptr<AggregateDepartment> department, const platform::NavigatorQuery& query);
    // A list of the given articles under the title, as a department of its own (id 0).
    void initWithArticlesIdsList(const std::string& title, const std::vector<uint32_t>& articleIds);

    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }
    const std::string& viewTitle() const { return viewTitle_; }
    bool isSearchPopover() const { return isSearchPopover_; }
    const RPagePtr& page() const { return page_; }
    const std::shared_ptr<platform::UIView>& footerView() const { return footerView_; }
    const std::shared_ptr<platform::UIButton>& footerButton() const { return footerButton_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& activityView() const { return activityView_; }
    const std::shared_ptr<AggregateLongtail>& longtailLoader() const { return longtail_; }
    // True once a sync has taken out the department listed here (or every department of the supplier listed).
    bool isGoneFromCatalogue() const { return goneFromCatalogue_; }
    // The note saying so, the table's footer while it is gone; none otherwise.
    const std::shared_ptr<platform::UILabel>& goneNote() const { return goneNote_; }

    std::string backgroundPrefix() const override { return "departmentTable"; }
    std::shared_ptr<ZDRTableViewDataSource> tableViewDataSource() override;
    std::shared_ptr<ZDRTableViewDelegate> tableViewDelegate() override;
    // The shop string "catalogTabIcon", "tabbar_shop.pdf" when absent.
    std::string iconImageName() const;
    // The bundle image of that name, or the PDF drawn at 35 x 35 points when the name holds ".pdf".
    platform::UIImagePtr tabIcon() const;

    // The listeners.
    void updatedChildren(AggregateObject& aggregate) override;
    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void updatedDepartmentDetail(const RecordPtr<RDepartmentDetail>& detail, AggregateObject& aggregate) override;
    void updatedPriceVisibility(bool visible) override;
    void loadLongtailSuccessful() override;
    void loadLongtailError() override;
    // The department's long-tail record asked for by the footer: its coming loads the articles at once, its
    // failure is told as a failed load (the alert, the button offered again); before, the indicator ran until
    // the screen appeared again, and a record that never came left it running with no word.
    void updatedLongtail(const RecordPtr<RIdList>& longtail, AggregateObject& aggregate) override;
    void loadLongtailError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    // The rows' own controls (the basket button) act by themselves; nothing more to do here.
    void actionOccurredForCell(AsyncTableViewCell&, platform::Object*) override {}

    // The search: the filters that keep it to the listed rows, then the base's hook.
    void searchWillStart() override;
    // The search display controller's results table (the one on screen while a search is active).
    std::shared_ptr<platform::UITableView> searchResultsTableView() override;

    // The actions of the bar items and the footer.
    void showDetail();
    void showInfo();
    void dismissModal();
    void loadLongtail();

    // Leaving with the shrink animation onto the department's tile of the root screen instead of the back button:
    // set before the view loads; the left bar item then reads "catalog" and runs animateOnPop.
    bool animatePop() const { return animatePop_; }
    void setAnimatePop(bool animate) { animatePop_ = animate; }
    void animateOnPop();

    // For a split container (DepartmentSplitContainer) as the top screen of the navigator this screen was handed:
    // updateRight clears the
    // highlighted row and has the container show this department on its right; loadNavbar gives it the
    // department's ident for its bar. Without such a container only the row is cleared.
    void updateRight();
    void loadNavbar();
    // The top screen of the handed navigator; none without one.
    std::shared_ptr<platform::UIViewController> topOfNavigator() const;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void refresh() override;

private:
    // Registers as children and detail listener of the department and as user listener; the handles are kept
    // (ScreenViewController), so leaving the lists, and the department dropping its children, come with the
    // screen going away.
    void subscribe();
    // Registers as children and detail listener of department_ (ending the registrations with the one before).
    void watchDepartment();
    // After a sync that changed the stores: the department made again, so that the title, the rows and their
    // prices and stock are the catalogue's now; the rows shown stay until the new ones come.
    void departmentAfterSync();
    // After such a sync: the supplier's departments made again; each takes its row once its record is read,
    // and one the stores no longer hold leaves the list.
    void supplierDepartmentsAfterSync();
    // A department made again after a sync has answered (its record, or none): the supplier's list takes the
    // departments once all have answered.
    void supplierDepartmentAnswered(AggregateObject& aggregate, bool gone);
    // The department listed here (or the supplier's last) is no longer in the catalogue: no rows, no search,
    // no long tail, no detail; the note says so. A later sync that brings it back lists it again.
    void showGoneFromCatalogue();
    // The note as the table's footer (made once per gone).
    void showGoneNote();
    void takeBackFromGone();
    // Runs the in-department search again over the catalogue the sync brought, when it shows hits.
    void searchAgainAfterSync();
    // Takes the aggregate's children list when it is at hand.
    void takeChildren();
    void replaceRows();
    void applyCommonQuery(const platform::NavigatorQuery& query);
    void updateTableFooter();
    void loadLongtailArticles();
    void installSearchBar();
    // A bar item in the shop colour "action" titled with the localised key, running the action on this screen.
    std::shared_ptr<platform::UIBarButtonItem> actionItem(const std::string& titleKey, platform::UIBarButtonItemStyle style,
                                                          void (DepartmentTableController::*action)());

    std::shared_ptr<AggregateDepartment> department_;
    std::shared_ptr<AggregateLongtail> longtail_;
    std::shared_ptr<platform::UIBarButtonItem> detailButton_;
    RPagePtr page_;
    std::shared_ptr<platform::UIView> footerView_;
    std::shared_ptr<platform::UIButton> footerButton_;
    std::shared_ptr<platform::UIActivityIndicatorView> activityView_;
    std::string viewTitle_;
    bool isSearchPopover_ = false;
    bool modal_ = false;
    std::optional<bool> hidesBackButton_;
    bool subscribed_ = false;
    bool animatePop_ = false;
    // The registrations with department_ (watchDepartment).
    platform::Subscription departmentWatch_;
    // Titled by a supplier rather than by the department's record.
    bool supplierTitled_ = false;
    // The title is set from the record once the department made after a sync has its children.
    bool titleFollowsRecord_ = false;
    // department_ was made again after a sync: a record the stores do not hold then means the sync took it out.
    bool madeAfterSync_ = false;
    bool goneFromCatalogue_ = false;
    std::shared_ptr<platform::UILabel> goneNote_;
    // The ids of the supplier's departments listed (the "supplier" list of initWithNavigatorURL).
    std::vector<uint32_t> supplierDepartmentIds_;
    // The supplier's departments made again after a sync, until each has answered; the registrations with them.
    std::vector<std::shared_ptr<AggregateDepartment>> supplierDepartmentsAgain_;
    // Each one's answer so far: its record read (true) or gone from the stores (false).
    std::map<const AggregateObject*, bool> supplierDepartmentsAnswers_;
    platform::Subscription supplierDepartmentsWatch_;
};
