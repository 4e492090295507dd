#pragma once
#include <string>

class CheckoutTemplateTableViewCell;

// What an action row's target is: an object that runs an action named by the row's record (the name of the
// design's selector, "readTermsAndConditionsButtonAction:"), with the row's cell as argument. The form screens
// are such targets. Main thread only.
class CheckoutActionTarget {
public:
    virtual ~CheckoutActionTarget() = default;
    virtual void performAction(const std::string& name, CheckoutTemplateTableViewCell& cell) = 0;
};
