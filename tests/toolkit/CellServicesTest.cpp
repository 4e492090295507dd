// Where a list cell finds the application's services: those handed to it, else its delegate's (a screen's own, or
// what a delegate that is no screen says), else those of the screen it shows in; and a list's offer, which a cell
// takes only when it finds no store access of its own.
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include "model/ModelServices.h"
#include "platform/ui/UIView.h"
#include "toolkit/AsyncTableViewCell.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/services/ScreenServices.h"

namespace {

class ServicesProbeCell : public AsyncTableViewCell {
public:
    void drawBackground(platform::CGContext&, const platform::CGRect&, uint32_t, bool) override {}
    void updateContentView(platform::UIView&) override {}
};

// A screen that is the delegate of its cells, as the catalogue and search screens are.
class ServicesProbeScreen : public ScreenViewController, public AsyncTableViewCellDelegate {
public:
    void actionOccurredForCell(AsyncTableViewCell&, platform::Object*) override {}
};

// A delegate that is no screen (the scanner's overlay): it says what it was told, or nothing.
class ServicesProbeOwner : public AsyncTableViewCellDelegate {
public:
    void actionOccurredForCell(AsyncTableViewCell&, platform::Object*) override {}
    std::optional<ScreenServices> cellServices() const override { return told; }
    std::optional<ScreenServices> told;
};

ScreenServices storeOnly(const std::shared_ptr<ModelServices>& store) { return ScreenServices().withStore(store); }

TEST(CellServicesTest, HandedThenTheDelegatesThenTheScreenItShowsIn) {
    auto ofTheScreen = std::make_shared<ModelServices>();
    auto ofTheOwner = std::make_shared<ModelServices>();
    auto ofTheDelegateScreen = std::make_shared<ModelServices>();
    auto handed = std::make_shared<ModelServices>();

    auto cell = std::make_shared<ServicesProbeCell>();
    EXPECT_EQ(cell->services().store(), nullptr);  // outside every screen, nothing handed: none

    auto screen = std::make_shared<ServicesProbeScreen>();
    screen->setServices(storeOnly(ofTheScreen));
    screen->view()->addSubview(cell);
    EXPECT_EQ(cell->services().store(), ofTheScreen);

    auto owner = std::make_shared<ServicesProbeOwner>();
    cell->setDelegate(owner);
    EXPECT_EQ(cell->services().store(), ofTheScreen);  // the owner says nothing
    owner->told = storeOnly(ofTheOwner);
    EXPECT_EQ(cell->services().store(), ofTheOwner);

    auto delegateScreen = std::make_shared<ServicesProbeScreen>();
    delegateScreen->setServices(storeOnly(ofTheDelegateScreen));
    cell->setDelegate(delegateScreen);
    EXPECT_EQ(cell->services().store(), ofTheDelegateScreen);

    cell->setServices(storeOnly(handed));
    EXPECT_EQ(cell->services().store(), handed);
}

TEST(CellServicesTest, AListsOfferCountsOnlyForACellWithoutStoreAccess) {
    auto offered = std::make_shared<ModelServices>();
    auto later = std::make_shared<ModelServices>();
    auto own = std::make_shared<ModelServices>();

    auto bare = std::make_shared<ServicesProbeCell>();
    bare->offerServices(ScreenServices());  // an offer without store access changes nothing
    EXPECT_EQ(bare->services().store(), nullptr);
    bare->offerServices(storeOnly(offered));
    EXPECT_EQ(bare->services().store(), offered);
    bare->offerServices(storeOnly(later));  // it has store access now
    EXPECT_EQ(bare->services().store(), offered);

    auto screen = std::make_shared<ServicesProbeScreen>();
    screen->setServices(storeOnly(own));
    auto delegated = std::make_shared<ServicesProbeCell>();
    delegated->setDelegate(screen);
    delegated->offerServices(storeOnly(offered));
    EXPECT_EQ(delegated->services().store(), own);
}

}  // namespace
