/*
 * Lists the films named by a property list of the bundle and presents a player screen for the
 * chosen one. setConfigFile fills videos_, which the table, the "no films" label and playback all
 * read, so a row number is also an index into it. It may run before or after loadView, since each
 * brings the label in line with the films. playVideoAtIndex resolves the bundle file and presents
 * the player, which shows the film's name or says that it is unavailable. The playing_ flag
 * carries over to viewDidAppear, so that closing a lone film does not start it again.
 */
#include "screens/info/VideoSelectionViewController.h"
#include <filesystem>
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "screens/info/InfoSections.h"
#include "toolkit/ZDRImageAdditions.h"

using namespace platform;

namespace {

// A key that is missing and one whose value is not a string both give an empty text, so a faulty
// list entry needs no check by the callers.
std::string textOf(const Value::Dictionary& d, const char* key) {
    auto it = d.find(key);
    return it != d.end() && it->second.isString() ? it->second.string() : std::string();
}

}  // namespace

// The frames fit the row height of 70: 5 above, 60 for the picture, 5 below. The title starts at
// 75 and ends at 290, which leaves 30 points for the play mark in a row 320 wide.
VideoSelectionTableViewCell::VideoSelectionTableViewCell(const std::string& reuseIdentifier)
    : UITableViewCell(UITableViewCellStyle::Default, reuseIdentifier) {
    contentView()->setAutoresizesSubviews(true);
    thumb_ = std::make_shared<UIImageView>(CGRectMake(5, 5, 60, 60));
    // Centre mode does not scale: a picture larger than 60 by 60 is cropped to its middle, and
    // without clipping it would spill over the title.
    thumb_->setContentMode(UIViewContentMode::Center);
    thumb_->setClipsToBounds(true);
    thumb_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin);
    contentView()->addSubview(thumb_);
    title_ = std::make_shared<UILabel>(CGRectMake(75, 5, 215, 60));
    title_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin);
    title_->setBackgroundColor(UIColor::blackColor());
    title_->setFont(UIFont::boldSystemFontOfSize(18));
    title_->setTextColor(UIColor::colorWithRed(1, 85.0 / 255, 0));
    title_->setNumberOfLines(0);
    // A long name takes a smaller size where its lines would not fit the row beside the play mark.
    title_->setAdjustsFontSizeToFitWidth(true);
    title_->setMinimumFontSize(12);
    contentView()->addSubview(title_);
    setAccessoryView(std::make_shared<UIImageView>(ZDRAdditions::imageForPDF("icon_play.pdf", CGSizeMake(30, 20))));
    auto selected = std::make_shared<UIView>(bounds());
    selected->setBackgroundColor(UIColor::colorWithRed(64.0 / 255, 64.0 / 255, 64.0 / 255));
    setSelectedBackgroundView(selected);
    setBackgroundColor(UIColor::blackColor());
    contentView()->setBackgroundColor(UIColor::blackColor());
}

// A reused cell that gets the same film again skips the image and text lookups. A new cell starts
// with an empty dictionary, so setting an empty one changes nothing.
void VideoSelectionTableViewCell::setDict(const Value::Dictionary& dict) {
    if (dict == dict_) return;
    dict_ = dict;
    thumb_->setImage(UIImage::imageNamed(textOf(dict_, "screen")));
    // The list names its films in the demo's own words; the string tables give them in the shop's language (a
    // name they lack is shown as it stands).
    title_->setText(ZDRLocalization::sharedLocalization().localizedStringForKey(textOf(dict_, "name")));
}

VideoSelectionViewController::VideoSelectionViewController() { setTitle(localized("video")); }

void VideoSelectionViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery&) {
    // Uses the title set by the constructor.
    setTabBarItem(std::make_shared<UITabBarItem>(title(), infosections::tabIconNamed(infosections::tabIconName("videoTabIcon", "tabbar_video.pdf")), 0));
    // The list the shop names, if any ("videoListFile", a property list of the bundle).
    bool named = false;
    // The flag tells whether the shop has such a setting at all; without one no list is read and
    // the screen stays without films.
    std::string file = text("videoListFile", &named);
    if (named && !file.empty()) setConfigFile(file);
}

// The name is remembered even when reading fails, so asking again for the same file does not read
// it again. The old films are cleared first, so a failed list never leaves those of the previous
// one on show.
void VideoSelectionViewController::setConfigFile(const std::string& name) {
    SC_ASSERT_MAIN_THREAD();
    if (name == configFile_) return;
    configFile_ = name;
    videos_.clear();
    auto path = Bundle::main()->pathForResource(name, "plist");
    // The shop names its list: one that is missing or damaged leaves the screen without films, and the log says
    // which file to mend.
    std::string error;
    // A list can exist only where a path was found, which is why the last warning below may use
    // *path.
    auto list = path ? PropertyList::readFile(*path, &error) : std::nullopt;
    if (!path) SC_LOG_WNG("The film list " + name + ".plist that the shop names is not in the application bundle");
    else if (!list) SC_LOG_WNG("The film list cannot be read: " + error);
    else if (!list->isDictionary()) SC_LOG_WNG("The film list cannot be read: " + *path + " is not a dictionary");
    if (list && list->isDictionary()) {
        auto it = list->dictionary().find("Videos");
        if (it != list->dictionary().end() && it->second.isArray())
            for (const auto& entry : it->second.array())
                if (entry.isDictionary()) videos_.push_back(entry.dictionary());
    }
    // Label and table exist only after loadView; before that, loadView itself will read videos_.
    if (noFilms_) noFilms_->setHidden(!videos_.empty());
    if (table_) table_->reloadData();
}

void VideoSelectionViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    table_ = std::make_shared<UITableView>(CGRectMake(0, 0, frame.size.width, frame.size.height), UITableViewStyle::Plain);
    table_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    table_->setDataSource(std::dynamic_pointer_cast<UITableViewDataSource>(selfPtr()));
    table_->setTableDelegate(std::dynamic_pointer_cast<UITableViewDelegate>(selfPtr()));
    table_->setBackgroundColor(UIColor::blackColor());
    table_->setSeparatorColor(color("tableViewSeparator"));
    table_->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // A black page without a word would look like a film list still coming.
    noFilms_ = std::make_shared<UILabel>(table_->bounds());
    noFilms_->setTextAlignment(NSTextAlignment::Center);
    noFilms_->setNumberOfLines(0);
    noFilms_->setLineBreakMode(NSLineBreakMode::WordWrap);
    noFilms_->setTextColor(UIColor::whiteColor());
    noFilms_->setBackgroundColor(UIColor::blackColor());
    noFilms_->setText(localized("no_films"));
    noFilms_->setHidden(!videos_.empty());
    // As the table's background view the label lies behind the rows and follows the table's size.
    table_->setBackgroundView(noFilms_);
    setView(table_);
}

// With a single film, the first appearance sets the flag and plays. Closing the player makes the
// screen appear again: the flag is found set, is cleared, and nothing plays. The next visit then
// plays the film once more.
void VideoSelectionViewController::viewDidAppear(bool animated) {
    ScreenViewController::viewDidAppear(animated);
    if (videos_.size() != 1) return;
    if (playing_) {
        playing_ = false;
    } else {
        playing_ = true;
        playVideoAtIndex(0);
    }
}

// Every row shares one reuse identifier, so a dequeued cell may still hold another film until
// setDict replaces it. A row outside the list gets a cell whose content is left as it was.
std::shared_ptr<UITableViewCell> VideoSelectionViewController::cellForRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    auto cell = std::dynamic_pointer_cast<VideoSelectionTableViewCell>(table.dequeueReusableCellWithIdentifier("VideoCell"));
    if (!cell) cell = std::make_shared<VideoSelectionTableViewCell>("VideoCell");
    if (path.row >= 0 && size_t(path.row) < videos_.size()) cell->setDict(videos_[size_t(path.row)]);
    return cell;
}

void VideoSelectionViewController::didSelectRowAtIndexPath(UITableView& table, const NSIndexPath& path) {
    table.deselectRowAtIndexPath(path, false);
    if (path.row < 0 || size_t(path.row) >= videos_.size()) return;
    // Also matters for a list of one film: when the player closes, viewDidAppear finds the flag
    // set and does not start the film by itself.
    playing_ = true;
    playVideoAtIndex(size_t(path.row));
}

// An index past the end presents nothing. A film missing from the bundle still presents the
// player, with an empty path, so that the user is told. An empty film file is reported on screen
// too, but its path is returned all the same.
std::string VideoSelectionViewController::playVideoAtIndex(size_t index) {
    SC_ASSERT_MAIN_THREAD();
    if (index >= videos_.size()) return {};
    // A file of the bundle only: the name and type come from a list, and never lead out of the bundle.
    const std::string resource = textOf(videos_[index], "resource"), type = textOf(videos_[index], "type");
    auto path = Bundle::main()->pathForResource(resource, type);
    if (!path) SC_LOG_WNG("The film " + resource + "." + type + " that the film list names is not in the application bundle");
    auto player = std::make_shared<CustomMoviePlayerViewController>(path.value_or(""));
    // Tested only when a path was found, so a missing film is logged once and not twice.
    if (path && !player->hasFilm()) SC_LOG_WNG("The film " + resource + "." + type + " of the application bundle is empty or not a file");
    presentViewController(player, true);
    player->readyPlayer();
    return path.value_or("");
}

// Both file calls take an error_code and so do not throw. A directory is refused by the first
// check. The error must be tested along with the size, because a failed file_size returns the
// largest possible number, which would pass as more than 0.
bool CustomMoviePlayerViewController::hasFilm() const {
    // A film cut to nothing (a copy or an update that failed) plays nothing: it is said to be unplayable, as a
    // missing one is.
    std::error_code error;
    if (path_.empty() || !std::filesystem::is_regular_file(path_, error)) return false;
    const auto size = std::filesystem::file_size(path_, error);
    return !error && size > 0;
}

void CustomMoviePlayerViewController::loadView() {
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height));
    root->setBackgroundColor(UIColor::blackColor());
    // The label is 80 high and starts 40 above the middle: with a height of 460 it runs from 190
    // to 270. Flexible top and bottom margins keep it in the middle when the height changes.
    label_ = std::make_shared<UILabel>(CGRectMake(10, frame.size.height / 2 - 40, frame.size.width - 20, 80));
    label_->setBackgroundColor(UIColor::clearColor());
    label_->setTextColor(UIColor::whiteColor());
    label_->setTextAlignment(NSTextAlignment::Center);
    label_->setNumberOfLines(0);
    // Decided once, when the view loads. Only the file name is shown, as in "▶ intro.mp4", not the
    // path.
    label_->setText(hasFilm() ? "▶ " + std::filesystem::path(path_).filename().string() : localized("film_unavailable"));
    label_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin |
                                UIViewAutoresizingFlexibleBottomMargin);
    root->addSubview(label_);
    // Without it the user had no way back from a film that never ends here.
    done_ = UIButton::buttonWithType(UIButtonType::RoundedRect);
    done_->setFrame(CGRectMake(10, 10, 90, 36));
    done_->setTitle(localized("done"), UIControlStateNormal);
    done_->setAutoresizingMask(UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin);
    // The screen owns the button and the button owns its handler, so the handler holds the screen
    // weakly to avoid a cycle.
    std::weak_ptr<CustomMoviePlayerViewController> weak = std::static_pointer_cast<CustomMoviePlayerViewController>(selfPtr());
    done_->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->playbackDidFinish();
    }, UIControlEventTouchUpInside);
    root->addSubview(done_);
    setView(root);
}

// Leaving the player lets the list screen appear again, which is where viewDidAppear clears
// playing_ for a single film.
void CustomMoviePlayerViewController::playbackDidFinish() { dismissViewController(true); }
