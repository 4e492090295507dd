// A hit of the scanner opened on the phone, over the synced demo catalogue: the scanner covers the whole screen,
// so the hit's detail must come with a way back, and back returns to the scanner with its results
// ("scan-hit-detail.png" in the build's pictures/screens folder).
#include <gtest/gtest.h>
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIWindow.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/catalog/ArticleDetailViewController.h"
#include "screens/catalog/ZDRScanOverlayController.h"
#include "screens/catalog/ZDRScanViewController.h"

namespace {

using namespace platform;

class ScanHitTest : public screenstest::DemoCatalogueFixture {};

TEST_F(ScanHitTest, OnThePhoneAHitOpensWithABackItemThatReturnsToTheScanner) {
    screenstest::useFontMetrics();
    launchSynced();
    auto& navigator = *navigators.back();
    auto base = navigator.topViewController();
    ASSERT_TRUE(base);
    auto scanner = ZDRScanViewController::make();
    scanner->setServices(delegate->screenServices());
    base->presentViewController(scanner, false);
    ASSERT_TRUE(RunLoop::runUntil([&] { return scanner->appearanceState() == UIAppearanceState::Appeared; },
                                  std::chrono::seconds(10)));

    // The drill's EAN-13, read by the camera: one hit.
    ASSERT_TRUE(scanner->reader().scanTypedCode("4006381333931", "EAN-13"));
    auto overlay = scanner->scanOverlayController();
    ASSERT_TRUE(RunLoop::runUntil([&] { return overlay->totalRows() == 1 && overlay->touchOverlay()->alpha() == 1; },
                                  std::chrono::seconds(20)));
    const std::string countLine = overlay->infoLabel()->text();
    auto table = overlay->resultsTableView();
    delegate->window()->layoutIfNeeded();
    CGRect row = table->convertRectToView(table->rectForRowAtIndexPath({0, 0}), nullptr);
    delegate->window()->tap(CGPointMake(row.origin.x + row.size.width / 2, row.origin.y + row.size.height / 2));

    std::shared_ptr<ArticleDetailViewController> detail;
    ASSERT_TRUE(RunLoop::runUntil(
        [&] {
            detail = std::dynamic_pointer_cast<ArticleDetailViewController>(navigator.topViewController());
            return detail && detail->appearanceState() == UIAppearanceState::Appeared;
        },
        std::chrono::seconds(10)))
        << "the hit's detail did not come up";
    // Opened over the scanner, which it leaves in place underneath.
    EXPECT_EQ(scanner->presentedViewController(), detail->navigationController());
    auto back = detail->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(back) << "no way back from the scanned hit";
    EXPECT_EQ(back->title(), ZDRLocalizedString("back"));
    RunLoop::runUntil([&] { return detail->article() && detail->article()->article(); }, std::chrono::seconds(10));
    savePicture("scan-hit-detail.png");
    screenstest::expectReadable(*delegate->window(), "scan-hit-detail.png");

    back->press();
    ASSERT_TRUE(RunLoop::runUntil([&] { return navigator.topViewController() == scanner && !scanner->presentedViewController(); },
                                  std::chrono::seconds(10)))
        << "back did not return to the scanner";
    EXPECT_TRUE(RunLoop::runUntil([&] { return scanner->appearanceState() == UIAppearanceState::Appeared; },
                                  std::chrono::seconds(10)));
    // The results wait where they were.
    EXPECT_EQ(overlay->infoLabel()->text(), countLine);
    EXPECT_EQ(overlay->touchOverlay()->alpha(), 1);
    scanner->dismissViewController(false);
    RunLoop::main()->runPending();
}

}  // namespace
