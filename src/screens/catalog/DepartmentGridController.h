#pragma once
#include <memory>
#include <string>
#include <vector>
#include "model/AggregateListeners.h"
#include "platform/ui/UIImage.h"
#include "toolkit/ContainerView.h"
#include "toolkit/TableModelViewController.h"

class AggregateDepartment;
class AsyncGridView;
namespace platform {
class UILabel;
}  // namespace platform

// The root department as a grid of picture tiles on shelves: one tile per child of the shop's root (a
// sub-department, and a teaser, article or configurator where the root lists one; a department teaser gets
// none), in as many columns as fit the container (ContainerView), a shelf under each row when the shop
// configures one. The router opens it for a root department of style 1 on the phone (the tablet's form is
// DepartmentGridControllerIPad). A tap on a tile opens its object (AsyncGridView).
//
// Tiles are made by name ("%@GridView" of the object's view class name, through the class-override lookup) and
// placed at every appearance by one walk over the container's children: a tile already at its place is kept,
// a missing one is made, tiles left over after the last object are removed. Shelves stay: the container lays
// and replaces them itself, so they survive a second appearance.
//
// The list is taken from the department's children when the screen is made; when they are not at hand yet the
// screen listens for them once (a kept handle) and places them when they come, rather than staying empty.
//
// A windowed department (AggregateDepartment::isWindowed) lists its own articles as rows, not children: the grid
// has a cell for each row, after the teasers and sub-departments and before what follows them, but makes tiles
// only for the rows in view and a screenful above and below (the container places cells by index, see
// ContainerView::setCellCount); as the grid scrolls, tiles that left that stretch take rows that entered it. So
// the grid holds the aggregates of the rows near the view, never the whole department. When the department's rows
// change (an article the catalogue lacks leaves them), the cells are counted and the tiles placed again.
// Main thread only.
class DepartmentGridController : public TableModelViewController,
                                 public ChildrenListener,
                                 public DepartmentListener,
                                 public platform::UIScrollViewDelegate {
public:
    DepartmentGridController();
    ~DepartmentGridController() override;

    bool initWithNavigatorSelector(const std::string& selector, const std::vector<std::string>& arguments,
                                   const platform::NavigatorQuery& query) override;
    // The department's children, titled with the localised "placeholder" format of its name.
    void initWithDepartment(std::shared_ptr<AggregateDepartment> department, const platform::NavigatorQuery& query);
    // A bare list, titled with the catalogue string "viewTitle".
    void initWithObjList(const std::vector<DatasourceElementPtr>& objects);

    const std::shared_ptr<AggregateDepartment>& department() const { return department_; }
    const std::shared_ptr<ContainerView>& containerView() const { return containerView_; }
    // The tiles in the container's order.
    std::vector<std::shared_ptr<AsyncGridView>> tiles() const;
    // The shop string "catalogTabIcon", "tabbar_shop.pdf" when absent.
    std::string iconImageName() const;
    // The bundle image of that name, or the PDF drawn at 35 x 35 points when the name holds ".pdf".
    platform::UIImagePtr tabIcon() const;
    // How many tiles the placement walks made (tests).
    size_t tilesMade() const { return tilesMade_; }
    // The grid's cells: the tiles placed plus a windowed department's article rows (tests).
    long cellCount() const;
    // The tile showing the windowed department's article row, when it is in view or near it (tests).
    std::shared_ptr<AsyncGridView> tileOfArticleRow(size_t row) const;

    void updatedChildren(AggregateObject& aggregate) override;
    // The department made again after a sync: its record back after it was gone, or none (gone).
    void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) override;
    void loadDepartmentError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    // True once a sync has taken out the department shown: no tile is left, and the note says it is gone
    // ("department_gone_from_catalogue"); a later sync that brings it back shows its tiles again.
    bool isGoneFromCatalogue() const { return goneFromCatalogue_; }
    const std::shared_ptr<platform::UILabel>& goneNote() const { return goneNote_; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    // Places the tiles (see above).
    void loadSubviews();

    void scrollViewDidScroll(platform::UIScrollView& view) override;

private:
    void setupContainerView();
    // Listens for the children of department_ (ending the registration with the one before).
    void subscribe();
    // After a sync that changed the stores: the department made again, its children placed when they come.
    void departmentAfterSync();
    // The windowed department's article rows: where their cells begin, how many, and the tiles bound to the
    // rows near the view (each tile's tag is its cell index).
    size_t windowRowCount() const;
    void placeWindowTiles();
    bool isWindowTile(const platform::UIView& view) const;

    std::shared_ptr<AggregateDepartment> department_;
    std::shared_ptr<ContainerView> containerView_;
    size_t tilesMade_ = 0;
    bool waitingForChildren_ = false;
    // The title is set from the record once the department made after a sync has its children.
    bool titleFollowsRecord_ = false;
    platform::Subscription childrenWatch_;
    // The registration with the department made after a sync, which tells whether the stores still hold it.
    platform::Subscription departmentWatch_;
    bool madeAfterSync_ = false;
    bool goneFromCatalogue_ = false;
    std::shared_ptr<platform::UILabel> goneNote_;
    long windowStartCell_ = 0;
    // The article rows the cells were counted for at the last placing.
    size_t windowRowsPlaced_ = 0;
    std::vector<std::shared_ptr<AsyncGridView>> windowTiles_;
};
