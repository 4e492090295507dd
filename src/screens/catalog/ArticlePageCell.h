#pragma once
#include <memory>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "toolkit/ZDRPagedScrollView.h"

class AggregateArticle;
class AggregateImage;
class NavigationServices;

// One page of the department showcase: the article's first picture (aspect fit, over all but the bottom 50
// points), and its name, number and description over the picture's lower part in black with a white glow. A
// spinner turns until the picture is there, or until it is plain that none comes (a detail without pictures, a
// failed load). Every page asks for its picture at the size of the first page made (kept for all pages of the
// process). A double tap opens the article's zoomable picture. A text too long for its line shrinks down to 11
// points, a legible size, and is cut there. An article the catalogue no longer holds (a sync took it out while
// the showcase was open) is named as such in the name's place, and its page opens nothing.
//
// The page is one of its article's article and detail listeners and of its picture's image listeners while it
// shows them (kept handles, ended when another article comes or the page is reused). Main thread only.
class ArticlePageCell : public ZDRPagedScrollViewCell,
                        public ArticleListener,
                        public ArticleDetailListener,
                        public ImageListener {
public:
    static constexpr const char* kReuseIdentifier = "ARTICLE_PAGE_CELL";
    // The smallest size a page's text is shrunk to before it is cut.
    static constexpr double kSmallestTextSize = 11;

    ArticlePageCell(const platform::CGRect& frame, std::string reuseIdentifier);

    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    void setArticle(const std::shared_ptr<AggregateArticle>& article);
    void refresh();
    // A double tap opens the article's zoomable picture through the showing screen's router.
    void setNavigation(std::weak_ptr<NavigationServices> navigation) { navigation_ = std::move(navigation); }
    void pageTapped();

    const std::shared_ptr<platform::UIImageView>& imageView() const { return imageView_; }
    const std::shared_ptr<platform::UILabel>& nameLabel() const { return nameLabel_; }
    const std::shared_ptr<platform::UILabel>& descriptionLabel() const { return descriptionLabel_; }
    const std::shared_ptr<platform::UIActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }
    // The picture size every page asks for (the first page's size); zero until a page was made.
    static platform::CGSize pictureSize();
    static void resetPictureSize();

    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    void loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) override;
    // A detail that cannot be loaded names no picture to wait for: the spinner stops (a detail that comes later
    // still brings its picture).
    void loadArticleDetailError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) override;
    void loadImageError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;

    void touchesEnded(const platform::UITouchSet& touches, const platform::UIEvent* event) override;
    void layoutSubviews() override;
    void prepareForReuse() override;
    std::string className() const override { return "ArticlePageCell"; }

private:
    void refreshArticle(const RecordPtr<RArticle>& article);
    void refreshImageFromArticleDetail(const RecordPtr<RArticleDetail>& detail);
    void updateReceiverImage();
    std::shared_ptr<platform::UILabel> makeLabel(const platform::UIFontPtr& font);

    std::shared_ptr<AggregateArticle> article_;
    std::shared_ptr<AggregateImage> articleImage_;
    std::weak_ptr<NavigationServices> navigation_;
    std::shared_ptr<platform::UIImageView> imageView_;
    std::shared_ptr<platform::UILabel> nameLabel_, numberLabel_, descriptionLabel_;
    std::shared_ptr<platform::UIActivityIndicatorView> loadingIndicator_;
    platform::Subscription articleListening_, imageListening_;
    // The stores answered that the article shown is not in the catalogue.
    bool articleGone_ = false;
};
