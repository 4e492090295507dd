#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/Value.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include <optional>
#include "toolkit/ScreenViewController.h"

namespace platform {
class UIButton;
class UIImageView;
class UILabel;
}

// One film of the video list: its thumbnail (the bundle image named by "screen") and its name, in orange on
// black, 70 points high, with a play mark as accessory.
class VideoSelectionTableViewCell : public platform::UITableViewCell {
public:
    static constexpr double kCellHeight = 70;
    explicit VideoSelectionTableViewCell(const std::string& reuseIdentifier);
    const platform::Value::Dictionary& dict() const { return dict_; }
    void setDict(const platform::Value::Dictionary& dict);
    // The title keeps 18 points where its lines fit the row, and the label takes a smaller size (down to 12)
    // where a long name would otherwise be cut beside the play mark.
    const std::shared_ptr<platform::UILabel>& titleLabel() const { return title_; }

private:
    platform::Value::Dictionary dict_;
    std::shared_ptr<platform::UIImageView> thumb_;
    std::shared_ptr<platform::UILabel> title_;
};

// The films of a property list of the bundle (its "Videos": dictionaries with "name", "screen", "resource",
// "type"); selecting one plays it in the movie player. A list of exactly one film plays it by itself when shown,
// and not again when shown after the film. Main thread only.
class VideoSelectionViewController : public ScreenViewController,
                                     public platform::UITableViewDataSource,
                                     public platform::UITableViewDelegate {
public:
    VideoSelectionViewController();
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    // Loads "<name>.plist" of the bundle; a missing list or one without "Videos" gives no films.
    void setConfigFile(const std::string& name);
    const std::vector<platform::Value::Dictionary>& videos() const { return videos_; }
    // Presents the movie player for the film at the index; the bundle file it plays (empty: none found).
    std::string playVideoAtIndex(size_t index);

    void loadView() override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    long numberOfRowsInSection(platform::UITableView&, long) override { return long(videos_.size()); }
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<double> heightForRowAtIndexPath(platform::UITableView&, const platform::NSIndexPath&) override {
        return VideoSelectionTableViewCell::kCellHeight;
    }
    void didSelectRowAtIndexPath(platform::UITableView& table, const platform::NSIndexPath& path) override;

    const std::shared_ptr<platform::UITableView>& tableView() const { return table_; }
    // Says so on the page when there is no film to choose (the list missing, damaged or empty); hidden otherwise.
    const std::shared_ptr<platform::UILabel>& noFilmsLabel() const { return noFilms_; }
    bool isPlaying() const { return playing_; }
    std::string className() const override { return "VideoSelectionViewController"; }

private:
    std::string configFile_;
    std::vector<platform::Value::Dictionary> videos_;
    std::shared_ptr<platform::UITableView> table_;
    std::shared_ptr<platform::UILabel> noFilms_;
    bool playing_ = false;
};

// The full-screen player of a film of the bundle. No film plays here: the screen shows the film's name on black,
// records what it would play, and ends (dismissing itself) when the film is over, which the driver or a test
// says, or when the user presses its "done" button, as the platform player's own controls offer. A film whose
// file the bundle lacks (an empty path) or holds empty says that it cannot be played instead of showing a name as
// if it played.
class CustomMoviePlayerViewController : public ScreenViewController {
public:
    explicit CustomMoviePlayerViewController(std::string path = {}) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }
    void loadView() override;
    // Prepares playing (what the platform player would do first).
    void readyPlayer() { ready_ = true; }
    bool isReady() const { return ready_; }
    // The end of the film: the screen goes.
    void playbackDidFinish();
    // Whether the file to play is there and holds something.
    bool hasFilm() const;
    // What the black screen says, and the button that leaves it (after loadView).
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return label_; }
    const std::shared_ptr<platform::UIButton>& doneButton() const { return done_; }
    std::string className() const override { return "CustomMoviePlayerViewController"; }

private:
    std::string path_;
    bool ready_ = false;
    std::shared_ptr<platform::UILabel> label_;
    std::shared_ptr<platform::UIButton> done_;
};
