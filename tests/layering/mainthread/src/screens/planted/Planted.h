#pragma once
#include "platform/ui/UIViewController.h"

// A screen of the planted tree. Main thread only.
class PlantedScreen : public platform::UIViewController {
public:
    void checkedEntry();
    void uncheckedEntry();
    int oneLineGetter() const;
    void viewDidLoad() override;
    static int staticHelper();

private:
    void privateHelper();
    int value_ = 0;
};

// A helper that any thread may call.
class PlantedAnyThread {
public:
    void anyThreadEntry();
};
