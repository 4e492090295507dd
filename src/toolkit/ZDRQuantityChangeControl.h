#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITextField.h"

// A quantity stepper: a minus button, a number field and a plus button on a common background, for whole numbers
// from `lowest` to `highest` in steps of `step`. Every value is brought onto the grid lowest + n * step: a value
// between two grid points rises to the next, none passes `highest` (rounded down to the grid) or falls below
// `lowest`. A step of 0 or less would break the grid (a division by zero); it is taken as 1. Every change the user
// makes (the buttons, a number typed and confirmed) is sent as a value-changed control event; changes made by
// code send nothing.
//
// The parts come from the newDefault... factories. The constructor builds them with this class's factories (a
// C++ constructor cannot call an override); a subclass that gives other parts calls buildParts() again from its
// own constructor, which replaces every part. The field's width follows its
// text; the content horizontal alignment places the three parts (centre, left, right, fill). Main thread only.
class ZDRQuantityChangeControl : public platform::UIControl {
public:
    explicit ZDRQuantityChangeControl(const platform::CGRect& frame = platform::CGRectZero);
    ~ZDRQuantityChangeControl() override;

    int32_t quantity() const { return quantity_; }
    // Stores the value brought onto the grid, asks for a layout and shows it.
    void setQuantity(int64_t quantity);
    int32_t step() const { return step_; }
    void setStep(int32_t step);
    int32_t lowest() const { return lowest_; }
    void setLowest(int32_t lowest);
    int32_t highest() const { return highest_; }
    void setHighest(int32_t highest);
    bool isExpandable() const { return expandable_; }
    void setExpandable(bool expandable) { expandable_ = expandable; }

    const std::shared_ptr<platform::UIView>& backgroundView() const { return backgroundView_; }
    // The new view goes in as the lowest subview; the old one leaves the control.
    void setBackgroundView(std::shared_ptr<platform::UIView> view);
    const std::shared_ptr<platform::UITextField>& textField() const { return field_; }
    const std::shared_ptr<platform::UIToolbar>& inputAccessoryToolbar() const { return toolbar_; }
    const std::shared_ptr<platform::UIButton>& decButton() const { return decButton_; }
    const std::shared_ptr<platform::UIButton>& incButton() const { return incButton_; }

    // The field shows the quantity; minus is enabled above `lowest`, plus below `highest`.
    void updateUI();
    // One step up or down (ending the field's editing first), laid out with animation, value-changed sent.
    void plus();
    void minus();
    void layoutIfNeededAnimated(bool animated);
    // The field's size for the text: at least the size of "123|", else the text's width plus a caret's.
    platform::CGSize fieldSizeForText(const std::string* text) const;
    platform::CGSize sizeThatFits(platform::CGSize size) const override;
    void layoutSubviews() override;

    // The grid rule alone: `quantity` brought onto lowest + n * step within highest (step at least 1).
    static int32_t snapToGrid(int64_t quantity, int32_t lowest, int32_t step, int32_t highest);

protected:
    void buildParts();
    virtual std::shared_ptr<platform::UITextField> newDefaultTextField();
    virtual std::shared_ptr<platform::UIView> newDefaultBackgroundView();
    virtual std::shared_ptr<platform::UIButton> newDefaultDecButton();
    virtual std::shared_ptr<platform::UIButton> newDefaultIncButton();

private:
    class FieldDelegate;
    friend class FieldDelegate;
    void textFieldDidChange();
    void textFieldDidEndEditing();

    int32_t step_ = 1;
    int32_t highest_ = 999999999;
    int32_t lowest_ = 0;
    int32_t quantity_ = 0;
    bool expandable_ = true;
    std::shared_ptr<platform::UIView> backgroundView_;
    std::shared_ptr<platform::UITextField> field_;
    std::shared_ptr<platform::UIToolbar> toolbar_;
    std::shared_ptr<platform::UIButton> decButton_;
    std::shared_ptr<platform::UIButton> incButton_;
    std::shared_ptr<FieldDelegate> fieldDelegate_;
    // Guards the queued field-changed step against a control that went away.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
