#pragma once
#include <memory>
#include <string>
#include "platform/ui/URLNavigator.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIViewController.h"

// A panel that shows a text (two thirds of its width) and a "more" button that opens a prepared navigation
// action through the URL navigator. Hidden while it has no text. Main thread only.
class TableViewDetailControllerPreview : public platform::UIViewController {
public:
    TableViewDetailControllerPreview(const platform::CGRect& frame, std::string description, platform::URLAction action);

    const std::string& description() const { return description_; }
    // A different text is shown; the panel hides while there is none.
    void setDescription(const std::string& description);
    const platform::URLAction& action() const { return action_; }
    // The text view and the button exist once the view does.
    const std::shared_ptr<platform::UITextView>& textView() const { return textView_; }
    const std::shared_ptr<platform::UIButton>& button() const { return button_; }
    // The panel: a plain view of the frame given, flexible in width.
    void loadView() override;
    // Opens the action.
    void click();

private:
    std::string description_;
    platform::URLAction action_;
    platform::CGRect frame_;
    std::shared_ptr<platform::UITextView> textView_;
    std::shared_ptr<platform::UIButton> button_;
};
