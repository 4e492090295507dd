#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include "platform/ui/HTMLAttributedText.h"
#include "platform/ui/UIColor.h"
#include "platform/ui/UIView.h"

namespace platform {

// A view that draws simple HTML (HTMLAttributedText) in its bounds: the base font with bold and italic
// variants, the text colour, links in the link colour and underlined, aligned as set. A tap on a link calls the
// link handler with the link as written; nothing is opened by the view itself (the owner decides, e.g. after the
// user confirmed leaving). With debug frames on, each fragment is outlined in red (off unless a developer turns
// it on). Main thread only.
class HTMLTextView : public UIView {
public:
    explicit HTMLTextView(const CGRect& frame = CGRectZero);

    const HTMLAttributedText& attributedText() const { return text_; }
    void setAttributedText(HTMLAttributedText text);
    const UIFontPtr& font() const { return font_; }
    void setFont(UIFontPtr font);
    const UIColorPtr& textColor() const { return textColor_; }
    void setTextColor(UIColorPtr color);
    void setLinkColor(UIColorPtr color);
    NSTextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(NSTextAlignment alignment);
    bool debugFrames() const { return debugFrames_; }
    void setDebugFrames(bool on);
    void setLinkHandler(std::function<void(const std::string&)> handler) { linkHandler_ = std::move(handler); }

    // The text laid out within the width (0: no limit). The last layout is kept for its width until the text,
    // font or alignment changes, since drawing, touches and sizing all ask for it.
    HTMLAttributedText::Layout layoutForWidth(double width) const;
    CGSize sizeThatFits(CGSize size) const override;
    // The link at a point of the view, empty when none.
    std::string linkAtPoint(CGPoint point) const;

    void drawRect(const CGRect& rect) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent* event) override;
    std::string className() const override { return "HTMLTextView"; }

private:
    HTMLAttributedText text_;
    UIFontPtr font_;
    UIColorPtr textColor_, linkColor_;
    NSTextAlignment alignment_ = NSTextAlignment::Left;
    bool debugFrames_ = false;
    std::function<void(const std::string&)> linkHandler_;
    mutable std::optional<std::pair<double, HTMLAttributedText::Layout>> laidOut_;
};

}  // namespace platform
