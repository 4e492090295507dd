#pragma once
#include <memory>
#include "model/AggregateListeners.h"
#include "platform/Subscription.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIControl.h"

class AggregateArticle;

// One tile of the showcase's colour grid: the article's icon fitted into a white rounded tile (corner radius
// 10), a spinner until the icon is there. Highlighted the tile is orange ("F50") and selected light grey ("C"),
// the icon multiplied onto it. It is one of its article's icon listeners while it holds it. Main thread only.
class ArticleIconControl : public platform::UIControl, public IconListener {
public:
    explicit ArticleIconControl(const platform::CGRect& frame = platform::CGRectZero);

    const std::shared_ptr<AggregateArticle>& article() const { return article_; }
    void setArticle(const std::shared_ptr<AggregateArticle>& article);
    const platform::UIImagePtr& image() const { return image_; }
    void setImage(const platform::UIImagePtr& image);
    const std::shared_ptr<platform::UIActivityIndicatorView>& loadingIndicator() const { return loadingIndicator_; }

    void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) override;
    void setHighlighted(bool highlighted) override;
    void setSelected(bool selected) override;
    void drawRect(const platform::CGRect& rect) override;

private:
    std::shared_ptr<AggregateArticle> article_;
    platform::UIImagePtr image_;
    std::shared_ptr<platform::UIActivityIndicatorView> loadingIndicator_;
    platform::Subscription listening_;
};
