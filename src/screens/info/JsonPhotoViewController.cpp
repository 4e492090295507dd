/*
 * Turns a fetched JSON list into a photo set and lays it out as a grid of recycled thumbnail
 * views. Control runs from setUrl through the connection's handlers to parseList on the reader
 * thread, then back on the main loop to apply, layoutGrid and updateVisibleThumbs; parseData takes
 * the same path without the network or the thread change. The list may arrive before or after the
 * view is made, so the layout and note methods return early without their views and loadView runs
 * both again. The photo set and the two lists of original addresses share one index and are
 * replaced together. The note's visibility follows from the photos, the connection and the parsing
 * flag, so these are updated before updateNote is called.
 */
#include "screens/info/JsonPhotoViewController.h"
#include <atomic>
#include "foundation/ZDRLocalization.h"
#include "foundation/ZDRStringAdditions.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"
#include "platform/HttpClient.h"
#include "platform/Log.h"
#include "platform/MainLoop.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "screens/info/GalleryPictureLoad.h"
#include "screens/info/InfoReaderThread.h"
#include "screens/info/InfoSections.h"
#include "screens/info/PhotoBrowserViewController.h"
#include "screens/info/WebViewController.h"
#include "toolkit/services/AccountServices.h"

using namespace platform;

// A gallery made in code and given its address through setUrl covers the tab bar; the route's
// initialiser below takes this setting back.
JsonPhotoViewController::JsonPhotoViewController() { setHidesBottomBarWhenPushed(true); }

// The callbacks hold only weak pointers, so they could not reach a destroyed screen anyway;
// cancelling stops transfers and decoding nobody will look at.
JsonPhotoViewController::~JsonPhotoViewController() {
    if (connection_) connection_->cancel();
    for (auto& [index, thumb] : thumbs_)
        if (thumb.load) thumb.load->cancel();
}

void JsonPhotoViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    setTitle(localized("gallery"));
    setTabBarItem(std::make_shared<UITabBarItem>(title(), infosections::tabIconNamed(infosections::tabIconName("galleryTabIcon", "tabbar_gallery.pdf")), 0));
    setHidesBottomBarWhenPushed(false);
}

namespace {

// "http://127.0.0.1:<port>/resources/<shop id>/19/": the part of every rewritten address that is the same; empty
// without the local server, whose pictures are then loaded from their own addresses (no fixed port is guessed,
// since whatever listens there is not ours).
std::string internalResourcePrefix(const ScreenServices& services) {
    // Each step may be missing: without a store, a resource access or a positive port the prefix
    // is empty, which throughPrefix takes to mean "use the address as it is".
    auto store = services.store();
    auto access = store ? store->ra() : nullptr;
    const int port = access ? access->httpServingPort() : 0;
    if (port <= 0) return std::string();
    auto account = services.account();
    // The same stored-page resource as the web page screen's, addressed the same way.
    return WebViewController::internalResourceForURL(std::string(), account ? account->shopId() : 0, port);
}

// The listed address is escaped before it is appended, so its own slashes and question mark do not
// become part of the local server's path or query.
std::string throughPrefix(const std::string& prefix, const std::string& url) {
    return prefix.empty() ? url : prefix + ZDRAdditions::urlEncodedString(url);
}

// The list parsed with its addresses rewritten to the local server's; the addresses as listed kept beside.
struct ParsedList {
    PhotoSet::Parsed parsed;
    std::vector<std::string> originalThumbs, originalLarge;
};

// Uses nothing but its arguments, so it can run on the reader thread as well as directly from
// parseData. After a parse error both lists of originals stay empty.
ParsedList parseList(const std::string& body, const std::string& prefix) {
    ParsedList list;
    // The addresses pass through unchanged here, because the originals must be recorded before the
    // second pass below rewrites them.
    list.parsed = PhotoSet::parseGallery(body, [](const std::string& url) { return url; });
    if (list.parsed.error) return list;
    std::vector<std::shared_ptr<Photo>> photos;
    photos.reserve(list.parsed.photos.size());
    // Entry i of both original lists belongs to photo i, an order the grid and the browser rely
    // on. The small address is rewritten too, but its original is not kept.
    for (const auto& p : list.parsed.photos) {
        list.originalThumbs.push_back(p->urlThumb());
        list.originalLarge.push_back(p->urlLarge());
        auto local = [&](const std::string& url) { return throughPrefix(prefix, url); };
        photos.push_back(std::make_shared<Photo>(p->caption(), local(p->urlLarge()), local(p->urlSmall()),
                                                 local(p->urlThumb()), p->size()));
    }
    list.parsed.photos = std::move(photos);
    return list;
}

}  // namespace

namespace {
// Held as a plain tick count so that it fits an atomic; setListDeadline and listDeadline convert
// from and to a duration. A change affects the next setUrl, not a fetch already running.
std::atomic<Clock::Duration::rep> listDeadlineSetting{JsonPhotoViewController::kListDeadline.count()};
}  // namespace

void JsonPhotoViewController::setListDeadline(Clock::Duration deadline) { listDeadlineSetting = deadline.count(); }
Clock::Duration JsonPhotoViewController::listDeadline() { return Clock::Duration(listDeadlineSetting.load()); }

std::string JsonPhotoViewController::internalResourceForURL(const std::string& url) const {
    SC_ASSERT_MAIN_THREAD();
    return throughPrefix(internalResourcePrefix(services()), url);
}

// Drops whatever the previous address left behind before the new fetch starts: the partial body,
// the connection and the parsing flag. The pictures already in the grid stay until apply has a
// good list to replace them with.
void JsonPhotoViewController::setUrl(const std::string& url) {
    SC_ASSERT_MAIN_THREAD();
    buffer_.clear();
    if (connection_) connection_->cancel();
    connection_.reset();
    parsing_ = false;
    // A parse already on the reader thread cannot be cancelled, so it is outdated by number
    // instead: if list 1 is still being parsed when setUrl makes the counter 2, its result returns
    // carrying 1 and is dropped.
    const uint64_t generation = ++generation_;
    HttpRequest request;
    request.url = url;
    // A server that keeps the connection alive with a byte now and then still ends the fetch.
    request.deadline = listDeadline();
    HttpLimits limits;
    limits.maxBodyBytes = kMaxListBytes;
    std::weak_ptr<JsonPhotoViewController> weak = std::static_pointer_cast<JsonPhotoViewController>(selfPtr());
    HttpHandlers handlers;
    // A response begins a new body, so bytes collected before it must not end up in front of the
    // list.
    handlers.response = [weak](const HttpResponse&) {
        if (auto self = weak.lock()) self->buffer_.clear();
    };
    handlers.data = [weak](const uint8_t* bytes, size_t size) {
        if (auto self = weak.lock()) self->buffer_.append(reinterpret_cast<const char*>(bytes), size);
    };
    handlers.finish = [weak, generation] {
        auto self = weak.lock();
        if (!self) return;
        // The note stays hidden until the list is parsed: the body is in, the pictures are coming.
        self->connection_.reset();
        // Set as the connection is released, so that updateNote sees a list on its way without a
        // gap between download and parse.
        self->parsing_ = true;
        // The body is moved into shared storage, so the task can be copied without copying up to 4
        // MiB of text.
        auto body = std::make_shared<std::string>(std::move(self->buffer_));
        self->buffer_.clear();
        // Parsed off the main loop; the set comes back to it, unless another list was asked for meanwhile.
        inforeader::run([weak, generation, body, prefix = internalResourcePrefix(self->services())] {
            auto list = std::make_shared<ParsedList>(parseList(*body, prefix));
            MainLoop::post(weak, [list, generation](JsonPhotoViewController& screen) {
                // Checked before the parsing flag is cleared: an outdated result must not mark the
                // newer list as finished.
                if (screen.generation_ != generation) return;
                screen.parsing_ = false;
                screen.apply(std::move(list->parsed), std::move(list->originalThumbs), std::move(list->originalLarge));
            });
        });
    };
    handlers.failure = [weak](const ErrorPtr& error) {
        auto self = weak.lock();
        // A cancelled fetch is one that setUrl or the destructor ended. Reacting to it would
        // release the connection that has since taken its place and show an error for a list
        // nobody wants now.
        if (!self || (error && error->code() == long(HttpErrorCode::Cancelled))) return;
        self->connection_.reset();
        self->buffer_.clear();
        log::write(LogLevel::Warning, "gallery: the list was not read: " + (error ? error->message() : std::string()) +
                                          (error && error->code() == long(HttpErrorCode::ResponseTooLarge)
                                               ? " (more than " + std::to_string(kMaxListBytes) + " bytes)"
                                               : std::string()));
        self->showMessage(self->localized("gallery_unavailable"));
    };
    connection_ = HttpConnection::start(std::move(request), std::move(handlers), RunLoop::main(), limits);
    // Called once the connection is stored, because its presence is what hides the note during the
    // fetch.
    updateNote();
}

void JsonPhotoViewController::parseData(const std::string& body) {
    SC_ASSERT_MAIN_THREAD();
    auto list = parseList(body, internalResourcePrefix(services()));
    // Cleared before apply, since apply ends in updateNote, which would otherwise keep the note
    // hidden even for an empty or bad list.
    parsing_ = false;
    apply(std::move(list.parsed), std::move(list.originalThumbs), std::move(list.originalLarge));
}

void JsonPhotoViewController::apply(PhotoSet::Parsed parsed, std::vector<std::string> originalThumbs,
                                    std::vector<std::string> originalLarge) {
    SC_ASSERT_MAIN_THREAD();
    // Leaves before any member is replaced, so the old photos keep their matching original
    // addresses and can still be opened after a failed refresh.
    if (parsed.error) {
        showMessage(localized("gallery_unavailable"));
        return;
    }
    originalThumbs_ = std::move(originalThumbs);
    originalLarge_ = std::move(originalLarge);
    photos_ = std::make_shared<PhotoSet>(localized("image_gallery"), std::move(parsed.photos));
    setTitle(photos_->title());
    // An empty message clears an earlier failure but leaves the title just set. For a list without
    // pictures, updateNote then falls back to the "no_pictures" text.
    showMessage("");
    layoutGrid();
}

void JsonPhotoViewController::showMessage(const std::string& text) {
    message_ = text;
    if (!text.empty()) setTitle(text);
    updateNote();
}

void JsonPhotoViewController::updateNote() {
    if (!note_) return;
    // Pictures already shown stay visible under a failed refresh (the title names the failure).
    const bool pictures = photos_ && photos_->numberOfPhotos() > 0;
    const bool coming = connection_ != nullptr || parsing_;
    note_->setText(message_.empty() ? localized("no_pictures") : message_);
    note_->setHidden(pictures || coming);
}

void JsonPhotoViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    grid_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    grid_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    grid_->setBackgroundColor(UIColor::blackColor());
    grid_->setDelegate(std::dynamic_pointer_cast<UIScrollViewDelegate>(selfPtr()));
    std::weak_ptr<JsonPhotoViewController> weak = std::static_pointer_cast<JsonPhotoViewController>(selfPtr());
    // One recogniser for the grid: the place tapped names the thumbnail.
    grid_->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>([weak](UIGestureRecognizer& tap) {
        auto self = weak.lock();
        if (!self || !self->photos_) return;
        CGPoint at = tap.locationInView(self->grid_.get());
        for (const auto& [index, thumb] : self->thumbs_)
            if (CGRectContainsPoint(thumb.view->frame(), at)) {
                self->openPhotoAtIndex(index);
                return;
            }
    }));
    // A black page under the title alone would look like pictures still coming.
    note_ = std::make_shared<UILabel>(CGRectMake(20, 0, frame.size.width - 40, frame.size.height / 2));
    note_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    note_->setTextAlignment(NSTextAlignment::Center);
    note_->setNumberOfLines(0);
    note_->setLineBreakMode(NSLineBreakMode::WordWrap);
    note_->setTextColor(UIColor::whiteColor());
    note_->setBackgroundColor(UIColor::blackColor());
    grid_->addSubview(note_);
    setView(grid_);
    layoutGrid();
    updateNote();
}

void JsonPhotoViewController::viewWillAppear(bool animated) {
    ScreenViewController::viewWillAppear(animated);
    if (auto navigation = navigationController()) navigation->setNavigationBarHidden(false, animated);
}

void JsonPhotoViewController::openPhotoAtIndex(size_t index) {
    SC_ASSERT_MAIN_THREAD();
    // An index outside the set gives no photo and opens nothing. The browser gets the set and the
    // original large addresses of the same list, so one index serves both.
    if (!photos_ || !photos_->photoAtIndex(long(index))) return;
    auto browser = std::make_shared<PhotoBrowserViewController>(photos_, originalLarge_, index);
    if (auto navigation = navigationController()) navigation->pushViewController(browser, true);
}

// Each column takes 79 points, and one gap is set aside for the left edge: at width 320, (320 - 4)
// / 79 gives 4 columns. The minimum of 1 covers a missing or very narrow grid and keeps the
// divisions by this number valid.
size_t JsonPhotoViewController::columns() const {
    const double width = grid_ ? grid_->bounds().size.width : 0;
    return size_t(std::max(1, int((width - kThumbGap) / (kThumbSize + kThumbGap))));
}

// Centres the columns and fills row by row. At width 320 with 4 columns, left is (320 - 316 + 4) /
// 2 = 4, so index 5 (column 1, row 1) lies at 83, 83. The grid must exist.
CGRect JsonPhotoViewController::frameForIndex(size_t index) const {
    const double width = grid_->bounds().size.width;
    const size_t n = columns();
    const double left = (width - double(n) * (kThumbSize + kThumbGap) + kThumbGap) / 2;
    return CGRectMake(left + double(index % n) * (kThumbSize + kThumbGap),
                      kThumbGap + double(index / n) * (kThumbSize + kThumbGap), kThumbSize, kThumbSize);
}

std::vector<size_t> JsonPhotoViewController::shownIndices() const {
    SC_ASSERT_MAIN_THREAD();
    std::vector<size_t> indices;
    for (const auto& [index, thumb] : thumbs_) indices.push_back(index);
    return indices;
}

// Starts afresh for a new set: thumbnails are stored by index, and the same index now means
// another picture, so none of the old views or loads may remain.
void JsonPhotoViewController::layoutGrid() {
    if (!grid_) return;
    for (auto& [index, thumb] : thumbs_) {
        if (thumb.load) thumb.load->cancel();
        thumb.view->removeFromSuperview();
    }
    thumbs_.clear();
    spare_.clear();
    if (!photos_) return;
    const double width = grid_->bounds().size.width;
    // Rounds up so that a part-filled last row counts: 17 photos in 4 columns make 5 rows and a
    // content height of 4 + 5 × 79 = 399.
    const size_t rows = (photos_->numberOfPhotos() + columns() - 1) / columns();
    grid_->setContentSize(CGSizeMake(width, kThumbGap + double(rows) * (kThumbSize + kThumbGap)));
    // Recorded before the thumbnails are placed, so reflowForWidth finds nothing to do in the call
    // that follows.
    laidOutWidth_ = width;
    updateVisibleThumbs();
}

void JsonPhotoViewController::didRotateFromInterfaceOrientation(UIInterfaceOrientation from) {
    ScreenViewController::didRotateFromInterfaceOrientation(from);
    updateVisibleThumbs();
}

// Needs both the grid and the photos, which updateVisibleThumbs has checked. It runs before the
// window is computed, because the row and column arithmetic there uses the new width.
void JsonPhotoViewController::reflowForWidth() {
    const double width = grid_->bounds().size.width;
    if (width == laidOutWidth_) return;
    // Placed for the old width, the thumbnails kept its columns while new ones took the new: pictures drawn over
    // each other, and a grid half the screen wide.
    laidOutWidth_ = width;
    const size_t rows = (photos_->numberOfPhotos() + columns() - 1) / columns();
    grid_->setContentSize(CGSizeMake(width, kThumbGap + double(rows) * (kThumbSize + kThumbGap)));
    for (auto& [index, thumb] : thumbs_) thumb.view->setFrame(frameForIndex(index));
}

void JsonPhotoViewController::scrollViewDidScroll(UIScrollView&) { updateVisibleThumbs(); }

// Brings the views in line with the scroll position: rows outside the window are released first,
// so that their views can serve the rows coming in. Calling it again at the same position changes
// nothing.
void JsonPhotoViewController::updateVisibleThumbs() {
    if (!grid_ || !photos_) return;
    reflowForWidth();
    const size_t count = photos_->numberOfPhotos();
    const size_t n = columns();
    const double rowHeight = kThumbSize + kThumbGap;
    // Pulled down past the top, the offset is negative; converting that to an unsigned row number
    // would give no usable row.
    const double top = std::max(0.0, grid_->contentOffset().y);
    const size_t firstRow = size_t(top / rowHeight), lastRow = size_t((top + grid_->bounds().size.height) / rowHeight);
    // With 4 columns, 100 photos and a grid 460 points high scrolled to 400, rows 5 to 10 are in
    // view; two spare rows on either side make the window 12 up to, but not including, 52.
    const size_t first = (firstRow > kSpareRows ? firstRow - kSpareRows : 0) * n;
    const size_t end = std::min(count, (lastRow + kSpareRows + 1) * n);
    // Rows gone out of the window give their views back.
    for (auto it = thumbs_.begin(); it != thumbs_.end();) {
        if (it->first >= first && it->first < end) {
            ++it;
            continue;
        }
        if (it->second.load) it->second.load->cancel();
        it->second.view->removeFromSuperview();
        // Emptied so that a reused view does not show its former picture in the new cell until the
        // new one has loaded.
        it->second.view->setImage(nullptr);
        spare_.push_back(std::move(it->second.view));
        it = thumbs_.erase(it);
    }
    const double scale = UIScreen::mainScreen()->scale();
    std::weak_ptr<JsonPhotoViewController> weak = std::static_pointer_cast<JsonPhotoViewController>(selfPtr());
    for (size_t index = first; index < end; ++index) {
        if (thumbs_.count(index)) continue;
        auto photo = photos_->photoAtIndex(long(index));
        if (!photo) continue;
        std::shared_ptr<UIImageView> view;
        if (!spare_.empty()) {
            view = std::move(spare_.back());
            spare_.pop_back();
            view->setFrame(frameForIndex(index));
        } else {
            // Content mode, clipping and background are set once here; a spare view still has them
            // and only needs a new frame.
            view = std::make_shared<UIImageView>(frameForIndex(index));
            view->setContentMode(UIViewContentMode::ScaleAspectFill);
            view->setClipsToBounds(true);
            view->setBackgroundColor(UIColor::darkGrayColor());
        }
        // Named as the browser titles it ("3 of 17"), for those who cannot see the grid.
        view->setAccessibilityLabel(ZDRLocalization::sharedLocalization().localizedFormat(
            "photo_x_of_y", {std::to_string(index + 1), std::to_string(count)}));
        grid_->addSubview(view);
        // The entry is in the map before its load starts, because the callback looks it up by
        // index.
        Thumb& thumb = thumbs_[index];
        thumb.view = view;
        const std::string original = index < originalThumbs_.size() ? originalThumbs_[index] : std::string();
        std::weak_ptr<UIImageView> weakView = view;
        thumb.load = GalleryPictureLoad::start(
            photo->urlThumb(), original, CGSizeMake(kThumbSize * scale, kThumbSize * scale),
            {kMaxThumbnailBytes, std::chrono::seconds(30)}, [weak, weakView, index](const UIImagePtr& image) {
                auto self = weak.lock();
                auto v = weakView.lock();
                if (!self || !v) return;
                auto it = self->thumbs_.find(index);
                // The cell may have scrolled away, or the list been replaced, since the load
                // began. The picture is used only if this index still has the very view it was
                // loaded for.
                if (it == self->thumbs_.end() || it->second.view != v) return;
                it->second.load.reset();
                if (image) v->setImage(image);
            });
    }
}
