#pragma once
#include <memory>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIControl.h"
#include "platform/ui/UIImage.h"

class AggregateArticle;

// One tile of the showcase's colour grid: the article's icon fitted into a white rounded tile (corner radius
// 10), a spinner until a picture is there. Highlighted the tile is orange ("F50") and selected light grey ("C"),
// the picture multiplied onto it.
//
// The picture is the article's icon, or its first detail picture while it has no icon. An article made by id
// alone knows its icon only once its record is there, so the tile listens to the article, its detail, its icon
// and its image (one kept handle) and asks again as each arrives; a tile never waits on a spinner for a picture
// that nobody asked for. Once it is plain that no picture comes (a record without an icon or one that cannot be
// read, a detail without pictures or none to be had, an article the catalogue no longer holds) the tile shows
// the bundle's placeholder instead of turning its spinner for good. Only a "not found" answer is final; a store or
// network failure shows the placeholder until the article or its detail arrives again, and then the tile asks
// anew. Main thread only.
class ArticleIconControl : public platform::UIControl,
                           public IconListener,
                           public ImageListener,
                           public ArticleListener,
                           public ArticleDetailListener {
public:
    explicit ArticleIconControl(const platform::CGRect& frame = platform::CGRectZero);

    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    void setArticle(const std::shared_ptr<AggregateArticle>& article);
    const platform::UIImagePtr& image() const { return image_; }
    void setImage(const platform::UIImagePtr& image);
    const std::shared_ptr<platform::UIActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }

    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;
    void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) override;
    void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) override;
    void updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) override;
    void loadIconError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void loadImageError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void loadArticleError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void loadArticleDetailError(const platform::ErrorPtr& error, AggregateObject& aggregate) override;
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void drawRect(const platform::CGRect& rect) override;

private:
    // Shows the icon, else the detail picture, when one is there (asking starts what is missing).
    void refreshPicture();
    // Whether an icon or a detail picture may still come for the article.
    bool mayGetIcon();
    bool mayGetImage();

    std::shared_ptr<AggregateArticle> article_;
    platform::UIImagePtr image_;
    std::shared_ptr<platform::UIActivityIndicatorView> loadingIndicator_;
    platform::Subscription listening_;
    // Forgets the failures that were not "not found", so the next ask loads again.
    void forgetPassingFailures();

    // What a load of the article shown answered: none comes now (failed) and, for "not found", none comes ever (gone).
    struct LoadFailure {
        bool failed = false, gone = false;
        void note(const platform::ErrorPtr& error);
    };
    LoadFailure articleFailure_, detailFailure_, iconFailure_, imageFailure_;
};
