#include "screens/info/DocumentCell.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "config/ZDRShopConfig.h"
#include "platform/Mutex.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UIScreen.h"
#include "screens/info/DocumentManager.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRButton.h"

using namespace platform;

namespace {

UIFontPtr documentCatalogFont(const char* key, double fallbackSize) {
    bool present = false;
    auto font = ListShopConfig::getFont(config::kScopeCatalog, key, &present);
    return present && font ? font : UIFont::systemFontOfSize(fallbackSize);
}
UIFontPtr nameAndArticleFont() { return documentCatalogFont("articleDetailPreviewFontTitle", UIFont::kLabelFontSize); }
UIFontPtr smallNameFont() { return documentCatalogFont("documentLoadNameLabelSmallFont", UIFont::kLabelFontSize); }
UIFontPtr documentProgressFont() { return documentCatalogFont("documentLoadProgressLabelFont", UIFont::kSystemFontSize); }
UIFontPtr documentButtonFont() { return UIFont::boldSystemFontOfSize(UIFont::kSmallSystemFontSize); }

// The configured colour, unless absent (the configuration answers opaque green then).
UIColorPtr documentConfiguredColor(int scope, const char* key, UIColorPtr fallback) {
    bool present = false;
    auto color = ListShopConfig::getColor(scope, key, &present);
    if (!present || !color) return fallback;
    double r = 0, g = 0, b = 0, a = 0;
    color->getRed(&r, &g, &b, &a);
    if (r == 0 && g == 1 && b == 0 && a == 1) return fallback;
    return color;
}

std::shared_ptr<UILabel> documentLabel(int lines, NSLineBreakMode mode) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(mode);
    label->setBackgroundColor(documentConfiguredColor(config::kScopeCatalog, "articleDetailBackground", UIColor::whiteColor()));
    label->setTextColor(documentConfiguredColor(config::kScopeCatalog, "articleDetailTextcolor", UIColor::blackColor()));
    return label;
}

// The download and cancel button: a one-segment control whose titles are drawn in the system font of 14 in
// a teal on a white ground, as the documents' rows want it, whatever the application's segmented controls
// take otherwise.
UIFontPtr documentButtonTitleFont() { return UIFont::systemFontOfSize(14); }

// The button's width for a title: the title in the button font and 10 more, or what the drawn title needs.
double documentButtonWidth(const std::string& title) {
    return std::max(sizeWithFont(title, documentButtonFont()).width + 10, std::ceil(sizeWithFont(title, documentButtonTitleFont()).width) + 16);
}

class DocumentButton final : public ZDRButton {
public:
    explicit DocumentButton(const std::string& title) : ZDRButton(CGRectZero, documentButtonFont(), title) {
        setNormalTitleColor(UIColor::colorWithRed(0, 0.643, 0.741, 1));
        UISegmentedControl::setTintColor(UIColor::whiteColor());
    }
    void drawRect(const CGRect& rect) override {
        auto& shared = appearance();
        auto saved = shared.normalFont;
        shared.normalFont = documentButtonTitleFont();
        ZDRButton::drawRect(rect);
        shared.normalFont = saved;
    }
};

}  // namespace

// The cell's subscriber with the document manager. It holds the cell weakly and the last report under its lock;
// a report becomes a task of the main loop, which finds the cell there (or not) and updates it.
class DocumentCell::ProgressReceiver final : public DocumentReceiver {
public:
    struct Pending {
        uint32_t documentId = 0;
        std::string text = " ";
        float progress = 0;
        bool waiting = false;
    };

    // Main thread: a new document (0: none); what was pending is forgotten.
    void follow(std::weak_ptr<DocumentCell> cell, uint32_t documentId) {
        MutexLock<Mutex> lock(mutex_);
        cell_ = std::move(cell);
        state_ = Pending{documentId, " ", 0, false};
    }
    Pending take() {
        MutexLock<Mutex> lock(mutex_);
        Pending out = state_;
        state_.waiting = false;
        return out;
    }
    void clear() {
        MutexLock<Mutex> lock(mutex_);
        state_.text = " ";
        state_.progress = 0;
        state_.waiting = false;
    }

    void setDocumentProgress(float progress, uint32_t loadedBytes, uint32_t totalBytes, uint32_t id) override {
        std::weak_ptr<DocumentCell> cell;
        {
            MutexLock<Mutex> lock(mutex_);
            if (id != state_.documentId || state_.waiting) return;
            state_.text = stringForBytes(loadedBytes) + "/" + stringForBytes(totalBytes);
            state_.progress = progress;
            state_.waiting = true;
            cell = cell_;
        }
        RunLoop::main()->post([cell] {
            if (auto self = cell.lock()) self->updateProgress();
        });
    }
    void setDocument(const RecordPtr<RDocument>&, uint32_t, bool) override {}
    void loadDocumentError(const ErrorPtr&, uint32_t) override {}
    void loadDocumentCancelled(uint32_t) override {}

private:
    Mutex mutex_;
    std::weak_ptr<DocumentCell> cell_ SC_GUARDED_BY(mutex_);
    Pending state_ SC_GUARDED_BY(mutex_);
};

DocumentCell::DocumentCell(UITableViewCellStyle style, const std::string& reuseIdentifier)
    : UITableViewCell(style, reuseIdentifier), receiver_(std::make_shared<ProgressReceiver>()) {
    nameLabel_ = documentLabel(1, NSLineBreakMode::TruncateMiddle);
    articleLabel_ = documentLabel(0, NSLineBreakMode::WordWrap);
    progressLabel_ = documentLabel(1, NSLineBreakMode::TruncateTail);
    progressLabel_->setFont(documentProgressFont());
    progressLabel_->setText(" ");
    progressView_ = std::make_shared<UIProgressView>(UIProgressViewStyle::Bar);
    progressView_->setProgress(0);
    progressView_->setHidden(true);
    buttonText_ = ScreenLook::localized("download");
    actionButton_ = std::make_shared<DocumentButton>(buttonText_);
    actionButton_->addTarget(this, [this](UIControl&, const UIEvent*) { buttonPressed(); }, UIControlEventTouchUpInside);
    for (const auto& view : std::initializer_list<std::shared_ptr<UIView>>{nameLabel_, articleLabel_, progressLabel_,
                                                                         progressView_, actionButton_})
        contentView()->addSubview(view);
}

DocumentCell::~DocumentCell() { stopFollowing(); }

void DocumentCell::stopFollowing() {
    if (auto manager = manager_.lock()) manager->unsubscribe(*receiver_);
    manager_.reset();
}


void DocumentCell::setContent(const RDocumentInfo& info, const std::string& articleText, int32_t availability,
                              int32_t row, const std::shared_ptr<DocumentsSourceProtocol>& delegate) {
    SC_ASSERT_MAIN_THREAD();
    delegate_ = delegate;
    row_ = row;
    availability_ = availability;
    documentId_ = info.identifier();

    // The previous document's reports end here, whichever manager they came from.
    stopFollowing();
    receiver_->follow(std::static_pointer_cast<DocumentCell>(shared_from_this()), documentId_);
    if (auto manager = delegate ? delegate->documentManager() : nullptr) {
        manager->subscribe(documentId_, receiver_);
        manager_ = manager;
    }

    nameLabel_->setText(info.name().value_or(""));
    hasArticleText_ = !articleText.empty();
    if (hasArticleText_) {
        articleLabel_->setText(articleText);
        articleLabel_->setFont(nameAndArticleFont());
        articleLabel_->setHidden(false);
        nameLabel_->setFont(smallNameFont());
        imageView()->setImage(nullptr);
    } else {
        articleLabel_->setText("");
        articleLabel_->setHidden(true);
        nameLabel_->setFont(nameAndArticleFont());
        auto config = ListShopConfig::get();
        std::string image = config ? config->getString(config::kScopeAccount, "datasheets_image") : std::string();
        imageView()->setImage(image.empty() ? nullptr : UIImage::imageNamed(image));
        imageView()->setContentMode(UIViewContentMode::Center);
    }

    bool stored = isStored(availability);
    setDisclosureIndicatorVisible(stored);
    actionButton_->setHidden(stored);
    progressView_->setHidden(availability != 3);
    progressLabel_->setHidden(availability != 3);
    progressView_->setProgress(0);
    progressLabel_->setText(" ");
    if (!stored) {
        buttonText_ = ScreenLook::localized(availability == 3 ? "cancel" : "download");
        actionButton_->setTitle(buttonText_);
        actionButton_->setAccessibilityLabel(buttonText_);
    }
    setNeedsLayout();
}

void DocumentCell::buttonPressed() {
    SC_ASSERT_MAIN_THREAD();
    auto delegate = delegate_.lock();
    if (availability_ == 1) {
        progressView_->setProgress(0);
        progressLabel_->setText(" ");
        receiver_->clear();
        if (delegate) delegate->loadDocument(row_);
    } else if (delegate) {
        delegate->cancelLoad(row_);
    }
}

void DocumentCell::updateProgress() {
    SC_ASSERT_MAIN_THREAD();
    auto pending = receiver_->take();
    if (pending.documentId != documentId_) return;
    progressLabel_->setText(pending.text);
    progressView_->setProgress(pending.progress);
}

void DocumentCell::setDisclosureIndicatorVisible(bool visible) {
    if (!visible) {
        setAccessoryType(UITableViewCellAccessoryType::None);
        setAccessoryView(nullptr);
        return;
    }
    setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
    bool present = false;
    auto arrow = ListShopConfig::getColor(config::kScopeShop, "accessoryArrowColor", &present);
    double r = 0, g = 0, b = 0, a = 0;
    if (present && arrow) arrow->getRed(&r, &g, &b, &a);
    if (present && r == 0 && g == 1 && b == 0 && a == 1) return;  // the plain indicator
    if (!disclosureIndicator_) {
        auto accessory = ZDRAccessoryView::accessoryWithColor(UIColor::clearColor(), UIColor::clearColor(),
                                                              present && arrow ? arrow : UIColor::blackColor());
        accessory->setAccessoryType(1);
        // What the arrow opens, for those who cannot see it.
        accessory->setAccessibilityLabel(ScreenLook::localized("datasheet"));
        disclosureIndicator_ = accessory;
    }
    setAccessoryView(disclosureIndicator_);
}

std::string DocumentCell::stringForBytes(uint32_t bytes) {
    char out[32];
    if (bytes < 1000)
        std::snprintf(out, sizeof out, "%uB", bytes);
    else if (bytes < 1000000)
        std::snprintf(out, sizeof out, "%.1fKB", double(float(bytes) / 1000.0f));
    else
        std::snprintf(out, sizeof out, "%.1fMB", double(float(bytes) / 1000000.0f));
    return out;
}

double DocumentCell::cellHeight(const std::optional<std::string>& name, const std::string& articleText,
                                int32_t availability) {
    double width = UIScreen::mainScreen()->bounds().size.width - (ScreenLook::isTablet() ? 88 : 20);
    double minimum = 44;
    if (articleText.empty()) {
        minimum = 50;
        width -= 45;
    }
    double extra = 11;
    if (availability == 1) {
        width -= documentButtonWidth(ScreenLook::localized("download")) + 10;
    } else if (availability == 3) {
        width -= documentButtonWidth(ScreenLook::localized("cancel")) + 10;
        extra = sizeWithFont("MB", documentProgressFont()).height + 28;
    } else {
        width -= 25;
    }
    std::string text = name.value_or("");
    double height;
    if (!articleText.empty()) {
        height = extra + 3 + sizeWithFont(text, smallNameFont(), width, NSLineBreakMode::TruncateMiddle).height +
                 sizeWithFont(articleText, nameAndArticleFont(), CGSize{width, 0}, NSLineBreakMode::WordWrap).height;
    } else {
        height = extra + sizeWithFont(text, nameAndArticleFont(), width, NSLineBreakMode::TruncateMiddle).height;
    }
    return std::max(minimum, height);
}

void DocumentCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    CGRect content = contentView()->bounds();
    double width = content.size.width - 10;
    double x = 5;
    if (!hasArticleText_) {
        auto image = imageView()->image();
        CGSize size = image ? image->size() : CGSize{0, 0};
        imageView()->setFrame(CGRectMake(5, (content.size.height - size.height) / 2, size.width, size.height));
        x = size.width + 10;
        width -= size.width + 5;
    }
    if (!actionButton_->isHidden()) {
        CGSize size = sizeWithFont(buttonText_, documentButtonFont(), CGSize{width, 0}, NSLineBreakMode::WordWrap);
        // Room for the title as it is drawn, so that it is never cut.
        size.width = documentButtonWidth(buttonText_);
        size.height = std::max(size.height + 10, std::ceil(sizeWithFont(buttonText_, documentButtonTitleFont()).height) + 8);
        actionButton_->setFrame(CGRectIntegral(CGRectMake(content.size.width - 5 - size.width,
                                                          (content.size.height - size.height) / 2, size.width,
                                                          size.height)));
        width -= size.width + 10;
    }
    CGSize nameSize = sizeWithFont(nameLabel_->text(), nameLabel_->font(), width, nameLabel_->lineBreakMode());
    CGRect name = CGRectMake(x, (content.size.height - nameSize.height) / 2, nameSize.width, nameSize.height);
    if (hasArticleText_) {
        CGSize articleSize = sizeWithFont(articleLabel_->text(), articleLabel_->font(),
                                          CGSize{width, content.size.height - 10 - nameSize.height},
                                          NSLineBreakMode::WordWrap);
        CGRect article = CGRectMake(x, 5, articleSize.width, articleSize.height);
        articleLabel_->setFrame(CGRectIntegral(article));
        name.origin.y = article.origin.y + article.size.height + 3;
    }
    if (!progressView_->isHidden()) {
        if (!hasArticleText_) name.origin.y = 5;
        progressView_->setFrame(CGRectMake(x, name.origin.y + name.size.height + 3, width, 11));
        double counter = sizeWithFont("Hello", progressLabel_->font(), CGSize{width, 0}, NSLineBreakMode::WordWrap).height;
        progressLabel_->setFrame(CGRectIntegral(CGRectMake(x, name.origin.y + name.size.height + 3 + 11 + 3, width, counter)));
    }
    nameLabel_->setFrame(CGRectIntegral(name));
}
