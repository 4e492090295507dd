#pragma once
#include <memory>
#include "platform/Object.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UITableView.h"

// Section headers of grouped tables: a transparent view holding the section's title (from the table's data
// source) in a wrapped label, inset by the factory's insets, with its height. A table delegate forwards its
// header height and header view questions here. Main thread only.
class ZDRGroupedTableViewHeaderFactory : public platform::Object {
public:
    // Bold system font 17, black text, white shadow offset (0, 1); insets (top, left, bottom, right) 6, 54, 9,
    // 54 on a tablet, else 7, 19, 10, 19.
    ZDRGroupedTableViewHeaderFactory();

    // 0 without a title; else top inset + the title's height wrapped in the table's width less the side
    // insets + bottom inset.
    double heightForHeaderInSection(platform::UITableView& table, long section) const;
    // None without a title.
    std::shared_ptr<platform::UIView> viewForHeaderInSection(platform::UITableView& table, long section) const;

    const platform::UIFontPtr& font() const { return font_; }
    void setFont(platform::UIFontPtr font) { font_ = std::move(font); }
    const platform::UIColorPtr& textColor() const { return textColor_; }
    void setTextColor(platform::UIColorPtr color) { textColor_ = std::move(color); }
    const platform::UIColorPtr& shadowColor() const { return shadowColor_; }
    void setShadowColor(platform::UIColorPtr color) { shadowColor_ = std::move(color); }
    platform::CGSize shadowOffset() const { return shadowOffset_; }
    void setShadowOffset(platform::CGSize offset) { shadowOffset_ = offset; }
    const platform::UIEdgeInsets& insets() const { return insets_; }

    std::string className() const override { return "ZDRGroupedTableViewHeaderFactory"; }

private:
    platform::UIFontPtr font_;
    platform::UIColorPtr textColor_, shadowColor_;
    platform::CGSize shadowOffset_{0, 1};
    platform::UIEdgeInsets insets_;
};
