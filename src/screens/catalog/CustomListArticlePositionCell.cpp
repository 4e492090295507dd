/*
 * Keeps a list row's basket button in step with the interaction mode of the screen that owns the
 * row. The mode arrives by a direct call or is read from the screen at a content update; it is
 * stored, turned into a picker mode, and consulted again when the button is tapped.
 */
#include "screens/catalog/CustomListArticlePositionCell.h"
#include "screens/common/CustomPickerButton.h"
#include "screens/common/ListDetailInteraction.h"
#include "platform/ThreadChecker.h"

void CustomListArticlePositionCell::setTableViewDelegate(const std::weak_ptr<ListDetailInteraction>& screen) {
    screen_ = screen;
    // screenMode() gives 0 when the screen is gone, so the lock keeps that 0 from being taken as a
    // new mode here.
    if (screenMode() != interactionMode_ && screen.lock()) interactionModeChanged(screenMode());
}

int32_t CustomListArticlePositionCell::screenMode() const {
    auto screen = screen_.lock();
    return screen ? screen->interactionMode() : 0;
}

void CustomListArticlePositionCell::applyButtonMode() {
    if (!button()) return;
    switch (interactionMode_) {
        case InteractionMode::Default: button()->setPickerButtonMode(PickerButtonMode::ListDefault); break;
        case InteractionMode::Modify: button()->setPickerButtonMode(PickerButtonMode::ListModify); break;
        case InteractionMode::DefaultReadOnly:
            button()->setPickerButtonMode(PickerButtonMode::ListDefaultReadOnly);
            break;
        case InteractionMode::ModifyReadOnly:
            button()->setPickerButtonMode(PickerButtonMode::ListModifyReadOnly);
            break;
        default: break;  // export and unknown modes leave the button as it is
    }
}

void CustomListArticlePositionCell::interactionModeChanged(int32_t mode) {
    SC_ASSERT_MAIN_THREAD();
    interactionMode_ = mode;
    applyButtonMode();
    setNeedsRefresh();
}

void CustomListArticlePositionCell::updateContentView(platform::UIView& contentView) {
    // Compared before the stored mode is overwritten, because the result is needed again below. A
    // new row holds 1; under a screen in Modify it stores that mode here and the button gets
    // ListModify after the base call.
    bool modeChanged = screenMode() != interactionMode_;
    if (modeChanged) interactionMode_ = screenMode();
    CustomArticlePositionCell::updateContentView(contentView);  // makes the buttons on first use
    // After the buttons exist, so the first mode reaches the basket button too.
    if (modeChanged) {
        applyButtonMode();
        redraw();
    }
    if (button()) button()->updateBasketLabel();
}

void CustomListArticlePositionCell::buttonTapped(platform::UIControl& sender) {
    if (interactionMode_ == InteractionMode::ModifyReadOnly) return;
    // Other modes still pass the base's check for a locked stock.
    handTapToDelegate(sender);
}
