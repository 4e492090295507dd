#pragma once
#include <memory>
#include <string>
#include <vector>
#include "screens/info/PhotoSet.h"
#include "toolkit/ScreenViewController.h"

namespace platform {
class HttpConnection;
class UIScrollView;
class UIImageView;
}

// The photo gallery ("gallery"): the list of pictures fetched as JSON from an address and shown as a grid of
// thumbnails on black. At most one fetch runs: a new address cancels the one before. A list that is not a list
// of pictures, or a failed fetch, shows a message a person can act on (never the raw error text as the title)
// and leaves the grid as it was. Every picture is read through the local resource server (the address escaped
// as one key), or from its own address (web addresses only) where the server does not hold it. Main thread only.
class JsonPhotoViewController : public ScreenViewController {
public:
    static constexpr uint32_t kResourceId = 19;
    static constexpr double kThumbSize = 75, kThumbGap = 4;

    JsonPhotoViewController();
    ~JsonPhotoViewController() override;
    // Opened by the route the screen keeps the tab bar and gets its tab item.
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // Starts fetching the list at the address.
    void setUrl(const std::string& url);
    // Makes the photo set of a fetched body (or the error message of a bad one).
    void parseData(const std::string& body);
    // "http://127.0.0.1:<port>/resources/<shop id>/19/<address, escaped>".
    static std::string internalResourceForURL(const std::string& url);

    void loadView() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<PhotoSet>& photoSource() const { return photos_; }
    const std::shared_ptr<platform::HttpConnection>& connection() const { return connection_; }
    const std::string& message() const { return message_; }
    std::string className() const override { return "JsonPhotoViewController"; }

private:
    void showMessage(const std::string& text);
    void layoutGrid();
    // The thumbnail through the local server, or (direct) from its own address.
    void loadThumbnail(size_t index, bool direct);

    std::string buffer_;
    std::shared_ptr<platform::HttpConnection> connection_;
    std::vector<std::shared_ptr<platform::HttpConnection>> thumbnailLoads_;
    std::shared_ptr<PhotoSet> photos_;
    std::vector<std::string> originalThumbs_;
    std::shared_ptr<platform::UIScrollView> grid_;
    std::vector<std::shared_ptr<platform::UIImageView>> thumbs_;
    std::string message_;
};
