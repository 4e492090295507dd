#include "screens/info/DocumentCell.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <tuple>
#include <utility>
#include "config/ZDRShopConfig.h"
#include "platform/MainLoop.h"
#include "platform/Mutex.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIProgressView.h"
#include "platform/ui/UIScreen.h"
#include "screens/common/ArticleDetailLook.h"
#include "screens/info/DocumentManager.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/ZDRAccessoryView.h"
#include "toolkit/ZDRButton.h"

using namespace platform;

namespace {

UIFontPtr documentButtonFont() { return UIFont::boldSystemFontOfSize(UIFont::kSmallSystemFontSize); }
// The download and cancel button's titles are drawn in the system font of 14 in a teal on a white ground, as
// the documents' rows want it, whatever the application's segmented controls take otherwise.
UIFontPtr documentButtonTitleFont() { return UIFont::systemFontOfSize(14); }

// The button's size for a title: the title in the button font and 10 more, or what the drawn title needs.
CGSize documentButtonSize(const std::string& title) {
    CGSize inButtonFont = sizeWithFont(title, documentButtonFont());
    CGSize drawn = sizeWithFont(title, documentButtonTitleFont());
    return CGSize{std::max(inButtonFont.width + 10, std::ceil(drawn.width) + 16),
                  std::max(inButtonFont.height + 10, std::ceil(drawn.height) + 8)};
}

// The name's size within `width`: one line, shrunk down to the label's smallest size when it must; a name too
// long even then ("Perceuse-visseuse 18 V : fiche technique" beside the download button of a phone) wraps over
// up to three lines, in its own size unless a word of it is wider than the line: then in the largest size, down
// to the smallest, in which every word fits whole; one that needs more lines takes a smaller size, and beyond the
// smallest as many lines as it needs. Cell heights and the layout measure alike.
constexpr double kSmallestNameSize = 12;
constexpr int kMostNameLines = 3;
struct NameFit {
    CGSize size;
    int lines;
    UIFontPtr font;
};
NameFit fitDocumentName(const std::string& text, const UIFontPtr& font, double width) {
    CGSize one = sizeWithFont(text, font);
    if (one.width <= width) return {one, 1, font};
    auto smallest = font->fontWithSize(std::min(kSmallestNameSize, font->pointSize()));
    if (sizeWithFont(text, smallest).width <= width) return {CGSize{width, one.height}, 1, font};
    auto wrapping = font;
    auto widestWord = [&](const UIFontPtr& f) {
        double widest = 0;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find(' ', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) widest = std::max(widest, sizeWithFont(text.substr(start, end - start), f).width);
            start = end + 1;
        }
        return widest;
    };
    while (wrapping->pointSize() - 0.5 >= smallest->pointSize() && widestWord(wrapping) > width)
        wrapping = wrapping->fontWithSize(wrapping->pointSize() - 0.5);
    // Wrapped in full (no bound on its height): cut at three lines, the name would lose its last words.
    auto linesIn = [&](const UIFontPtr& f) {
        CGSize all = sizeWithFont(text, f, CGSize{width, 100000}, NSLineBreakMode::WordWrap);
        return std::pair{all, std::max(1, int(std::lround(all.height / f->lineHeight())))};
    };
    auto [wrapped, lines] = linesIn(wrapping);
    while (lines > kMostNameLines && wrapping->pointSize() - 0.5 >= smallest->pointSize()) {
        wrapping = wrapping->fontWithSize(wrapping->pointSize() - 0.5);
        std::tie(wrapped, lines) = linesIn(wrapping);
    }
    // Too long for three lines even in the smallest size: the row grows to hold every line.
    lines = std::max(lines, 2);
    return {CGSize{width, std::max(wrapped.height, sizeWithFont(text, wrapping).height)}, lines, wrapping};
}

std::shared_ptr<UILabel> documentLabel(int lines, NSLineBreakMode mode) {
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setNumberOfLines(lines);
    label->setLineBreakMode(mode);
    label->setBackgroundColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailBackground", UIColor::whiteColor()));
    label->setTextColor(detaillook::colorOr(detaillook::kCatalog, "articleDetailTextcolor", UIColor::blackColor()));
    return label;
}

}  // namespace

std::shared_ptr<const DocumentCell::Look> DocumentCell::Look::current() {
    auto look = std::make_shared<Look>();
    look->titleFont = detaillook::previewTitleFont();
    look->smallNameFont = detaillook::fontOr(detaillook::kCatalog, "documentLoadNameLabelSmallFont",
                                             UIFont::systemFontOfSize(UIFont::kLabelFontSize));
    look->progressFont = detaillook::fontOr(detaillook::kCatalog, "documentLoadProgressLabelFont",
                                            UIFont::systemFontOfSize(UIFont::kSystemFontSize));
    auto config = ListShopConfig::get();
    std::string image = config ? config->getString(config::kScopeAccount, "datasheets_image") : std::string();
    look->datasheetImage = image.empty() ? nullptr : UIImage::imageNamed(image);
    // Opaque green is what an absent entry reads as; configured, it asks for the plain indicator.
    bool arrowConfigured = false;
    ListShopConfig::getColor(detaillook::kShop, "accessoryArrowColor", &arrowConfigured);
    look->arrowColor = arrowConfigured ? detaillook::colorIfPresent(detaillook::kShop, "accessoryArrowColor")
                                       : UIColor::blackColor();
    look->downloadTitle = ScreenLook::localized("download");
    look->cancelTitle = ScreenLook::localized("cancel");
    look->downloadButton = documentButtonSize(look->downloadTitle);
    look->cancelButton = documentButtonSize(look->cancelTitle);
    look->downloadingExtra = sizeWithFont("MB", look->progressFont).height + 28;
    return look;
}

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
        MainLoop::post(cell, [](auto& self) { self.updateProgress(); });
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
    // A long name ("Cordless Drill 18 V: data sheet" beside the arrow) takes a smaller size before it is cut.
    nameLabel_->setAdjustsFontSizeToFitWidth(true);
    nameLabel_->setMinimumFontSize(kSmallestNameSize);
    articleLabel_ = documentLabel(0, NSLineBreakMode::WordWrap);
    progressLabel_ = documentLabel(1, NSLineBreakMode::TruncateTail);
    progressLabel_->setText(" ");
    progressView_ = std::make_shared<UIProgressView>(UIProgressViewStyle::Bar);
    progressView_->setProgress(0);
    progressView_->setHidden(true);
    actionButton_ = std::make_shared<ZDRButton>(CGRectZero, documentButtonFont(), ScreenLook::localized("download"));
    actionButton_->setNormalTitleColor(UIColor::colorWithRed(0, 0.643, 0.741, 1));
    actionButton_->setNormalTitleFont(documentButtonTitleFont());
    actionButton_->UISegmentedControl::setTintColor(UIColor::whiteColor());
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
                              int32_t row, const std::shared_ptr<DocumentsSourceProtocol>& delegate,
                              std::shared_ptr<const Look> look) {
    SC_ASSERT_MAIN_THREAD();
    delegate_ = delegate;
    row_ = row;
    availability_ = availability;
    documentId_ = info.identifier();
    look_ = look ? std::move(look) : Look::current();

    // The previous document's reports end here, whichever manager they came from.
    stopFollowing();
    receiver_->follow(std::static_pointer_cast<DocumentCell>(shared_from_this()), documentId_);
    if (auto manager = delegate ? delegate->documentManager() : nullptr) {
        manager->subscribe(documentId_, receiver_);
        manager_ = manager;
    }

    nameLabel_->setText(info.name().value_or(""));
    progressLabel_->setFont(look_->progressFont);
    hasArticleText_ = !articleText.empty();
    if (hasArticleText_) {
        articleLabel_->setText(articleText);
        articleLabel_->setFont(look_->titleFont);
        articleLabel_->setHidden(false);
        nameLabel_->setFont(look_->smallNameFont);
        imageView()->setImage(nullptr);
    } else {
        articleLabel_->setText("");
        articleLabel_->setHidden(true);
        nameLabel_->setFont(look_->titleFont);
        imageView()->setImage(look_->datasheetImage);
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
        const std::string& title = look_->buttonTitle(availability);
        actionButton_->setTitle(title);
        actionButton_->setAccessibilityLabel(title);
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
    if (!look_) look_ = Look::current();
    if (!look_->arrowColor) return;  // the plain indicator
    if (!disclosureIndicator_) {
        auto accessory = ZDRAccessoryView::accessoryWithColor(UIColor::clearColor(), UIColor::clearColor(), look_->arrowColor);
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

double DocumentCell::cellHeight(const Look& look, const std::optional<std::string>& name,
                                const std::string& articleText, int32_t availability) {
    double width = UIScreen::mainScreen()->bounds().size.width - (ScreenLook::isTablet() ? 88 : 20);
    double minimum = 44;
    if (articleText.empty()) {
        minimum = 50;
        width -= 45;
    }
    double extra = 11;
    if (isStored(availability)) {
        width -= 25;
    } else {
        width -= look.buttonSize(availability).width + 10;
        if (availability == 3) extra = look.downloadingExtra;
    }
    std::string text = name.value_or("");
    double height;
    if (!articleText.empty()) {
        height = extra + 3 + fitDocumentName(text, look.smallNameFont, width).size.height +
                 sizeWithFont(articleText, look.titleFont, CGSize{width, 0}, NSLineBreakMode::WordWrap).height;
    } else {
        height = extra + fitDocumentName(text, look.titleFont, width).size.height;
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
    if (!actionButton_->isHidden() && look_) {
        // Room for the title as it is drawn, so that it is never cut.
        CGSize size = look_->buttonSize(availability_);
        actionButton_->setFrame(CGRectIntegral(CGRectMake(content.size.width - 5 - size.width,
                                                          (content.size.height - size.height) / 2, size.width,
                                                          size.height)));
        width -= size.width + 10;
    }
    // Measured from the look's size, not from a size an earlier layout shrank the label to.
    auto nameFont = look_ ? (hasArticleText_ ? look_->smallNameFont : look_->titleFont) : nameLabel_->font();
    NameFit fit = fitDocumentName(nameLabel_->text(), nameFont, width);
    nameLabel_->setFont(fit.font);
    nameLabel_->setNumberOfLines(fit.lines);
    nameLabel_->setLineBreakMode(fit.lines == 1 ? NSLineBreakMode::TruncateMiddle : NSLineBreakMode::WordWrap);
    nameLabel_->setAdjustsFontSizeToFitWidth(fit.lines == 1);
    CGSize nameSize = fit.size;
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
