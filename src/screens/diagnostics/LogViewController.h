#pragma once
#include "platform/ui/UIViewController.h"

// A bare modal screen with two bar buttons, Done on the left and "custom" on the right, both closing it. Nothing
// opens it in this system; kept for developers. Main thread only.
class LogViewController : public platform::UIViewController {
public:
    void viewDidLoad() override;
    void dismiss();
    std::string className() const override { return "LogViewController"; }
};
