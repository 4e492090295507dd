#pragma once
#include "screens/common/CustomArticleCell.h"

// The drawn article row of the search and scan results: the catalogue row without separator, its button in
// mode 7, and a tap handed to the cell delegate (the search or scan screen runs the picker for its context),
// unless the article's stock is locked. Main thread only.
class CustomSearchArticleCell : public CustomArticleCell {
public:
    void customizePickerButton(CustomPickerButton& button) override;
    void buttonTapped(platform::UIControl& sender) override;
    bool hasSeparatorLine() const override { return false; }
    std::string className() const override { return "CustomSearchArticleCell"; }
};
