#include "screens/info/JsonPhotoViewController.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "platform/HttpClient.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "screens/info/InfoSections.h"
#include "screens/info/WebViewController.h"
#include "shell/AppDelegate.h"

using namespace platform;

JsonPhotoViewController::JsonPhotoViewController() { setHidesBottomBarWhenPushed(true); }

JsonPhotoViewController::~JsonPhotoViewController() {
    if (connection_) connection_->cancel();
    for (auto& load : thumbnailLoads_)
        if (load) load->cancel();
}

void JsonPhotoViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    setTitle(localized("gallery"));
    setTabBarItem(std::make_shared<UITabBarItem>(title(), infosections::tabIconNamed(infosections::tabIconName("galleryTabIcon", "tabbar_gallery.pdf")), 0));
    setHidesBottomBarWhenPushed(false);
}

std::string JsonPhotoViewController::internalResourceForURL(const std::string& url) {
    auto services = ModelServices::shared();
    auto access = services ? services->ra() : nullptr;
    const int port = access ? access->httpServingPort() : 0;
    // Without the local server the pictures are loaded from their own addresses; no fixed port is guessed,
    // since whatever listens there is not ours.
    if (port <= 0) return url;
    auto delegate = AppDelegate::shared();
    // The same stored-page resource as the web page screen's, addressed the same way.
    return WebViewController::internalResourceForURL(url, delegate ? delegate->shopId() : 0, port);
}

void JsonPhotoViewController::setUrl(const std::string& url) {
    buffer_.clear();
    if (connection_) connection_->cancel();
    connection_.reset();
    HttpRequest request;
    request.url = url;
    std::weak_ptr<JsonPhotoViewController> weak = std::static_pointer_cast<JsonPhotoViewController>(selfPtr());
    HttpHandlers handlers;
    handlers.response = [weak](const HttpResponse&) {
        if (auto self = weak.lock()) self->buffer_.clear();
    };
    handlers.data = [weak](const uint8_t* bytes, size_t size) {
        if (auto self = weak.lock()) self->buffer_.append(reinterpret_cast<const char*>(bytes), size);
    };
    handlers.finish = [weak] {
        if (auto self = weak.lock()) {
            self->connection_.reset();
            self->parseData(self->buffer_);
        }
    };
    handlers.failure = [weak](const ErrorPtr& error) {
        auto self = weak.lock();
        if (!self || (error && error->code() == long(HttpErrorCode::Cancelled))) return;
        self->connection_.reset();
        self->showMessage(self->localized("gallery_unavailable"));
    };
    connection_ = HttpConnection::start(std::move(request), std::move(handlers), RunLoop::main());
}

void JsonPhotoViewController::parseData(const std::string& body) {
    auto parsed = PhotoSet::parseGallery(body, [](const std::string& url) { return url; });
    if (parsed.error) {
        showMessage(localized("gallery_unavailable"));
        return;
    }
    // Every picture through the local resource server; the address itself where the server does not hold it.
    std::vector<std::shared_ptr<Photo>> photos;
    originalThumbs_.clear();
    for (const auto& p : parsed.photos) {
        originalThumbs_.push_back(p->urlThumb());
        photos.push_back(std::make_shared<Photo>(p->caption(), internalResourceForURL(p->urlLarge()),
                                                 internalResourceForURL(p->urlSmall()),
                                                 internalResourceForURL(p->urlThumb()), p->size()));
    }
    photos_ = std::make_shared<PhotoSet>(localized("image_gallery"), std::move(photos));
    setTitle(photos_->title());
    showMessage("");
    layoutGrid();
}

void JsonPhotoViewController::showMessage(const std::string& text) {
    message_ = text;
    if (!text.empty()) setTitle(text);
}

void JsonPhotoViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    grid_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    grid_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid_->setBackgroundColor(UIColor::blackColor());
    setView(grid_);
    layoutGrid();
}

void JsonPhotoViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void JsonPhotoViewController::layoutGrid() {
    if (!grid_) return;
    for (auto& thumb : thumbs_) thumb->removeFromSuperview();
    thumbs_.clear();
    for (auto& load : thumbnailLoads_)
        if (load) load->cancel();
    thumbnailLoads_.clear();
    if (!photos_) return;
    const double width = grid_->bounds().size.width;
    const int columns = std::max(1, int((width - kThumbGap) / (kThumbSize + kThumbGap)));
    const double left = (width - columns * (kThumbSize + kThumbGap) + kThumbGap) / 2;
    for (size_t i = 0; i < photos_->numberOfPhotos(); ++i) {
        auto view = std::make_shared<UIImageView>(CGRectMake(left + double(i % columns) * (kThumbSize + kThumbGap),
                                                             kThumbGap + double(i / columns) * (kThumbSize + kThumbGap),
                                                             kThumbSize, kThumbSize));
        view->setContentMode(UIViewContentMode::ScaleAspectFill);
        view->setClipsToBounds(true);
        view->setBackgroundColor(UIColor::darkGrayColor());
        grid_->addSubview(view);
        thumbs_.push_back(view);
        loadThumbnail(i, false);
    }
    const size_t rows = (photos_->numberOfPhotos() + columns - 1) / columns;
    grid_->setContentSize(CGSizeMake(width, kThumbGap + double(rows) * (kThumbSize + kThumbGap)));
}

void JsonPhotoViewController::loadThumbnail(size_t index, bool direct) {
    auto photo = photos_->photoAtIndex(long(index));
    if (!photo) return;
    const std::string original = index < originalThumbs_.size() ? originalThumbs_[index] : std::string();
    const std::string url = direct ? original : photo->urlThumb();
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    if (!web) return;
    HttpRequest request;
    request.url = url;
    auto bytes = std::make_shared<std::vector<uint8_t>>();
    auto status = std::make_shared<int>(0);
    std::weak_ptr<UIImageView> view = thumbs_[index];
    std::weak_ptr<JsonPhotoViewController> weak = std::static_pointer_cast<JsonPhotoViewController>(selfPtr());
    std::weak_ptr<PhotoSet> set = photos_;
    HttpHandlers handlers;
    handlers.response = [status](const HttpResponse& response) { *status = response.status; };
    handlers.data = [bytes](const uint8_t* data, size_t size) { bytes->insert(bytes->end(), data, data + size); };
    auto fallBack = [weak, set, index, direct] {
        auto self = weak.lock();
        if (self && !direct && set.lock() == self->photos_) self->loadThumbnail(index, true);
    };
    handlers.finish = [bytes, status, view, fallBack] {
        auto image = *status == 200 ? UIImage::imageWithData(*bytes) : nullptr;
        if (!image) {
            fallBack();
            return;
        }
        if (auto v = view.lock()) v->setImage(image);
    };
    handlers.failure = [fallBack](const ErrorPtr& error) {
        if (!error || error->code() != long(HttpErrorCode::Cancelled)) fallBack();
    };
    thumbnailLoads_.push_back(HttpConnection::start(std::move(request), std::move(handlers), RunLoop::main()));
}
