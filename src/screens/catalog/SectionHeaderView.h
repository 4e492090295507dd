#pragma once
#include <memory>
#include <string>
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

// The section header of the tablet article detail: the title wrapped by words in the catalogue's
// "articleDetailPreviewFontTitle", 10 points in and 5 down, on white in a frame of "articleDetailBorderWidth" in
// "articleDetailBorderColor" (dark grey when absent). Main thread only.
class SectionHeaderView : public platform::UIView {
public:
    SectionHeaderView(const platform::CGRect& frame, const std::string& title);

    static platform::UIFontPtr font();
    // 10 without a title; else the wrapped title's height within the width, and 10.
    static double heightForTitle(const std::string& title, double width);

    const std::shared_ptr<platform::UILabel>& label() const { return label_; }
    void layoutSubviews() override;
    void drawRect(const platform::CGRect& rect) override;

    std::string className() const override { return "SectionHeaderView"; }

private:
    std::shared_ptr<platform::UILabel> label_;
    double borderWidth_ = 0;
};
