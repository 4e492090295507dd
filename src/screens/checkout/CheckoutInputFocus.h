#pragma once

namespace platform {
class UIResponder;
}
class CheckoutTemplateTableViewCell;

// The keyboard hand-over that the rows with an input (text, number and comment rows) share with their form: a
// flag that says the row's input holds the keyboard or is about to get it, and the moves around it. Selecting the
// row asks the form for the keyboard and gives the input the first responder; deselecting gives it up; losing the
// selection to another input lets go without giving it up (the next input takes the keyboard over); editing that
// starts in the input moves the form's selection to the row. A row selected before its cell is on screen takes
// the keyboard when the cell arrives in the window. Lives in its cell; main thread only.
class CheckoutInputFocus {
public:
    bool isFirstResponder() const { return isFirstResponder_; }
    // After every set-up: a reused cell starts without the keyboard.
    void reset() { isFirstResponder_ = false; }

    // Selecting the row (selectCell, selectCellMissingInput).
    void take(CheckoutTemplateTableViewCell& cell, platform::UIResponder& input);
    // Deselecting the row: the input gives the keyboard up.
    void release(platform::UIResponder& input);
    // Another row takes the selection and the keyboard over.
    void letGo() { isFirstResponder_ = false; }
    // The input asks whether it may begin editing.
    bool shouldBegin(CheckoutTemplateTableViewCell& cell);
    // The input asks whether it may end editing.
    bool shouldEnd(CheckoutTemplateTableViewCell& cell);
    // The cell arrived in a window.
    void arrived(platform::UIResponder& input);

private:
    bool isFirstResponder_ = false;
};
