/*
 * Fills the navigation bar and the toolbar of the list detail for a tablet. The two update methods
 * each lay out one interaction mode, and each undoes what the other left behind, such as the
 * hidden back button or the left item. The base class supplies the shared items and the state that
 * decides between them.
 */
#include "screens/account/AccountListDetailControllerIPad.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ThreadChecker.h"

using namespace platform;

std::shared_ptr<UIBarButtonItem> AccountListDetailControllerIPad::editButton() {
    SC_ASSERT_MAIN_THREAD();
    auto weak = weakSelf();
    return std::make_shared<UIBarButtonItem>(localized("edit"), UIBarButtonItemStyle::Bordered, [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->setInteractionModeModify();
    });
}

const std::shared_ptr<UIBarButtonItem>& AccountListDetailControllerIPad::emptyItem() {
    SC_ASSERT_MAIN_THREAD();
    if (!emptyItem_) {
        emptyItem_ = std::make_shared<UIBarButtonItem>(std::string(), UIBarButtonItemStyle::Plain);
        // Without the picture the item stays as an untitled, disabled one, so the toolbar keeps
        // its five entries.
        if (auto image = UIImage::imageNamed("empty.png"))
            emptyItem_->setImage(image->resizedImage(CGSizeMake(32, 32), CGInterpolationQuality::High));
        emptyItem_->setEnabled(false);
    }
    return emptyItem_;
}

void AccountListDetailControllerIPad::updateItemsForInteractionModeDefaultAnimated(bool animated) {
    std::vector<std::shared_ptr<UIBarButtonItem>> items;
    if (isReadOnly()) items = {spacer(), exportItem()};
    else items = {emptyItem(), spacer(), trashItem(), spacer(), exportItem()};
    setToolbarItems(items, animated);
    if (auto navigation = navigationController()) navigation->setToolbarHidden(false, animated);
    navigationItem()->setHidesBackButton(false, animated);
    navigationItem()->setLeftBarButtonItem(nullptr, animated);
    auto edit = editButton();
    // Read when the item is made: a list that empties later needs another update to disable it.
    edit->setEnabled(listHasPositions());
    navigationItem()->setRightBarButtonItem(edit, animated);
}

void AccountListDetailControllerIPad::updateItemsForInteractionModeModifyAnimated(bool animated) {
    setModifyToolbar(animated);
    navigationItem()->setHidesBackButton(true, animated);
    navigationItem()->setRightBarButtonItem(cancelButton(), animated);
    // Save appears only once the list has changed; until then the left side is empty, as the back
    // button is hidden too.
    navigationItem()->setLeftBarButtonItem(positionListChanged() ? saveButton() : nullptr, animated);
}

void AccountListDetailControllerIPad::updateButtons() {
    // The base goes first, so that nothing it disables on the right stays disabled under an
    // overlay.
    AccountListDetailController::updateButtons();
    // The menu has no cancel button of its own: the right item (cancel) stays usable over any overlay.
    if (overlayState() != 0)
        for (const auto& item : navigationItem()->rightBarButtonItems()) item->setEnabled(true);
}
