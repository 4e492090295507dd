#pragma once
#include "shell/LanguageViewController.h"

// The customer's shop choice in the sync flow: the table fills the whole screen, always on the plain
// "languageSelection" background, without a title toolbar.
class CustomLanguageViewController : public LanguageViewController {
public:
    void doLoadView() override;
    std::shared_ptr<platform::UIView> backgroundViewWithFrame(const platform::CGRect& frame) override;
    std::string className() const override { return "CustomLanguageViewController"; }
};
