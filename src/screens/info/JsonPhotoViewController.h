#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/Clock.h"
#include "platform/ui/UIScrollView.h"
#include "screens/info/PhotoSet.h"
#include "toolkit/ScreenViewController.h"

namespace platform {
class HttpConnection;
class UIImageView;
class UILabel;
}
class GalleryPictureLoad;

// The photo gallery ("gallery"): the list of pictures fetched as JSON from an address and shown as a grid of
// thumbnails on black; a tapped thumbnail opens the photo browser on that picture. At most one fetch runs: a
// new address cancels the one before. A list that is not a list of pictures, a failed fetch, an answer larger
// than kMaxListBytes and one not complete within kListDeadline show a message a person can act on (never the
// raw error text as the title) and leave the grid as it was. With no picture to show (opened by its route, which
// gives it no list address; an empty list; a failed one) the page says so in a note over the black, hidden while
// a list is coming and once pictures are in. The list is parsed on the information screens'
// reader thread, never on the main loop.
//
// Only the rows in view (and kSpareRows above and below) have thumbnail views and loads; scrolling hands views
// to the rows that come into view, so a list of any length costs a screenful of views. Every picture is read
// through the local resource server (the address escaped as one key), or from its own address (web addresses
// only) where the server does not hold it, each answer bounded (kMaxThumbnailBytes) and decoded at the size of
// its cell. Main thread only.
class JsonPhotoViewController : public ScreenViewController, public platform::UIScrollViewDelegate {
public:
    static constexpr uint32_t kResourceId = 19;
    static constexpr double kThumbSize = 75, kThumbGap = 4;
    static constexpr size_t kSpareRows = 2;
    static constexpr uint64_t kMaxListBytes = 4 << 20;
    static constexpr uint64_t kMaxThumbnailBytes = 1 << 20;
    static constexpr platform::Clock::Duration kListDeadline = std::chrono::seconds(60);
    // The deadline of the list's fetch from now on (kListDeadline unless changed; tests shorten it).
    static void setListDeadline(platform::Clock::Duration deadline);
    static platform::Clock::Duration listDeadline();

    JsonPhotoViewController();
    ~JsonPhotoViewController() override;
    // Opened by the route the screen keeps the tab bar and gets its tab item.
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // Starts fetching the list at the address.
    void setUrl(const std::string& url);
    // Makes the photo set of a fetched body (or the error message of a bad one), at once.
    void parseData(const std::string& body);
    // "http://127.0.0.1:<port>/resources/<shop id>/19/<address, escaped>".
    std::string internalResourceForURL(const std::string& url) const;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    // Turned, the grid takes the columns of its new width.
    void didRotateFromInterfaceOrientation(platform::UIInterfaceOrientation from) override;
    void scrollViewDidScroll(platform::UIScrollView& scrollView) override;
    // Opens the photo browser on the picture (nothing outside the set).
    void openPhotoAtIndex(size_t index);

    const std::shared_ptr<PhotoSet>& photoSource() const { return photos_; }
    const std::shared_ptr<platform::HttpConnection>& connection() const { return connection_; }
    const std::string& message() const { return message_; }
    // The note that says no pictures can be shown (made with the view).
    const std::shared_ptr<platform::UILabel>& noteLabel() const { return note_; }
    const std::shared_ptr<platform::UIScrollView>& grid() const { return grid_; }
    // The thumbnail views there are now, and the index each shows.
    size_t thumbnailViewCount() const { return thumbs_.size(); }
    std::vector<size_t> shownIndices() const;
    std::string className() const override { return "JsonPhotoViewController"; }

private:
    struct Thumb {
        std::shared_ptr<platform::UIImageView> view;
        std::shared_ptr<GalleryPictureLoad> load;
    };
    void showMessage(const std::string& text);
    // Shows the note with the message (or "no_pictures") while there is no picture and no list coming.
    void updateNote();
    void apply(PhotoSet::Parsed parsed, std::vector<std::string> originalThumbs, std::vector<std::string> originalLarge);
    void layoutGrid();
    void updateVisibleThumbs();
    // The thumbnails shown and the content size placed for the grid's width, once it has changed.
    void reflowForWidth();
    size_t columns() const;
    platform::CGRect frameForIndex(size_t index) const;

    std::string buffer_;
    std::shared_ptr<platform::HttpConnection> connection_;
    bool parsing_ = false;     // a list read, its set not yet back from the reader thread
    uint64_t generation_ = 0;  // of the list being read: a parse of an older one is dropped
    std::shared_ptr<PhotoSet> photos_;
    std::vector<std::string> originalThumbs_, originalLarge_;
    std::shared_ptr<platform::UIScrollView> grid_;
    std::map<size_t, Thumb> thumbs_;
    std::vector<std::shared_ptr<platform::UIImageView>> spare_;
    std::string message_;
    std::shared_ptr<platform::UILabel> note_;
    double laidOutWidth_ = -1;  // the grid width the thumbnails were placed for
};
