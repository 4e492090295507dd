#pragma once
#include <memory>
#include <string>
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIView.h"

namespace platform {

// The drawn glyph of a system bar item that has no title (compose, action, search, refresh, trash): lines in the
// colour of its button's title, centred in the button, 20 points high. The bar button view adds it over its
// (empty) title and it follows the button's size. Main thread only.
class BarItemGlyphView : public UIView {
public:
    explicit BarItemGlyphView(UIBarButtonSystemItem item);
    UIBarButtonSystemItem systemItem() const { return item_; }
    void drawRect(const CGRect& rect) override;

private:
    UIBarButtonSystemItem item_;
};

// The glyph view for the item, or none when the item is not drawn as a glyph.
std::shared_ptr<BarItemGlyphView> makeBarItemGlyphView(const UIBarButtonItem* item);

// The name a glyph item is read by, as a title item is read by its title ("action", "trash", ...); empty for
// another item.
std::string barItemGlyphName(UIBarButtonSystemItem item);

}  // namespace platform
