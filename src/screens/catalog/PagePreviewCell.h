#pragma once
#include <memory>
#include <string>
#include "model/RPage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"

// A table row that previews a content page: its title on one line in the preview title font and, for a text
// page, the start of its text below in the preview font, wrapped, as much as the row's height holds. A page
// that is not a text page previews its title alone. The disclosure arrow says there is more to read: it shows
// when the row has no text or the text does not fit. Both labels take the content pages' colours
// ("articleDetailTextcolor" on "articleDetailBackground").
//
// Not used by the application's own screens; a screen that lists pages may show them with it. Lives in its
// table's reuse pool; main thread only.
class PagePreviewCell : public platform::UITableViewCell {
public:
    PagePreviewCell(platform::UITableViewCellStyle style = platform::UITableViewCellStyle::Default,
                    const std::string& reuseIdentifier = "");

    const RPagePtr& page() const { return page_; }
    // Shows the page's title and, for a text page, its text; the row is laid out again.
    void setPage(RPagePtr page);

    const std::shared_ptr<platform::UILabel>& titleLabel() const { return titleLabel_; }
    const std::shared_ptr<platform::UILabel>& previewLabel() const { return previewLabel_; }
    std::string className() const override { return "PagePreviewCell"; }

    // The title one line at x 5 (at y 5 over a text, else centred), the text below it (centred without a title)
    // 10 narrower than the content and cut to the height left; then the arrow as the text fits or not.
    void layoutSubviews() override;

private:
    // Places the labels in the content view as it is; answers whether the text fits the height left.
    bool placeLabels();

    RPagePtr page_;
    std::shared_ptr<platform::UILabel> titleLabel_, previewLabel_;
};
