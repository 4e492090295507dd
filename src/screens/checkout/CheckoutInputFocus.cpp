/*
 * Hands the keyboard to and from a row's input; the flag changes before the form or the input is
 * called, so a call coming back in finds it settled and returns early.
 */
#include "screens/checkout/CheckoutInputFocus.h"
#include "platform/ui/UIResponder.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "platform/ThreadChecker.h"

void CheckoutInputFocus::take(CheckoutTemplateTableViewCell& cell, platform::UIResponder& input) {
    SC_ASSERT_MAIN_THREAD();
    if (isFirstResponder_) return;
    isFirstResponder_ = true;
    if (auto form = cell.tableController()) form->needKeyboardAtIndexPath(cell.indexPath());
    // The input may ask shouldBegin from inside this call; the flag, already set, answers true
    // without telling the form again.
    input.becomeFirstResponder();
}

void CheckoutInputFocus::release(platform::UIResponder& input) {
    SC_ASSERT_MAIN_THREAD();
    if (!isFirstResponder_) return;
    isFirstResponder_ = false;
    input.resignFirstResponder();
}

bool CheckoutInputFocus::shouldBegin(CheckoutTemplateTableViewCell& cell) {
    SC_ASSERT_MAIN_THREAD();
    if (isFirstResponder_) return true;
    isFirstResponder_ = true;
    if (auto form = cell.tableController()) form->cellShouldBeginEditing(cell, cell.indexPath());
    return true;
}

bool CheckoutInputFocus::shouldEnd(CheckoutTemplateTableViewCell& cell) {
    SC_ASSERT_MAIN_THREAD();
    if (!isFirstResponder_) return true;
    isFirstResponder_ = false;
    auto form = cell.tableController();
    // Without a form nothing can object, so editing may end.
    return form ? form->cellShouldReturn(cell, cell.indexPath()) : true;
}

void CheckoutInputFocus::arrived(platform::UIResponder& input) {
    SC_ASSERT_MAIN_THREAD();
    // Catches up on a take whose input could not become first responder yet.
    if (isFirstResponder_ && !input.isFirstResponder()) input.becomeFirstResponder();
}
