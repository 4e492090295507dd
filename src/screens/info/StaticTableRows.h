#pragma once
#include <memory>
#include <string>
#include "platform/Date.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UITableViewCell.h"
#include "screens/info/StaticTableViewSection.h"
#include "toolkit/services/ScreenServices.h"

// The row kinds of the fixed information tables. Each makes its platform cell (reused by its kind's identifier)
// in the info scope's fonts and colours and acts on selection as described per kind. Owned by their sections;
// main thread only.

// A menu entry: icon, title and the application URL it opens (on a tablet pushed onto the table's screen's
// navigation controller, as in a popover).
class MenuItemRow : public StaticTableViewRow {
public:
    static std::shared_ptr<MenuItemRow> menuItemRowWithIcon(platform::UIImagePtr icon, std::string title, std::string actionURL);
    const platform::UIImagePtr& icon() const { return icon_; }
    const std::string& title() const { return title_; }
    const std::string& actionURL() const { return actionURL_; }
    std::shared_ptr<platform::UITableViewCell> cellForStaticTableView(platform::UITableView& table,
                                                                       const platform::NSIndexPath& path) override;
    // The icon's height + 10 (10 without icon).
    double customHeight() override;
    bool handlesSelection() const override { return true; }
    void didSelect(platform::UITableView& table, const platform::NSIndexPath& path) override;

private:
    platform::UIImagePtr icon_;
    std::string title_, actionURL_;
};

// The time of the last synchronisation; selecting it starts a sync.
class SyncItemRow : public StaticTableViewRow {
public:
    // `services`: the showing screen's (the store access gives the last sync date).
    static std::shared_ptr<SyncItemRow> syncItemRowWithIcon(platform::UIImagePtr icon, std::string title,
                                                            ScreenServices services);
    const std::string& subtitle() const { return subtitle_; }
    // The subtitle from the last successful sync (empty without one).
    void update();
    // The subtitle for a sync at that date: its date and time in the shop's locale; empty for none (0 or before).
    static std::string subtitleForSyncDate(platform::Date last);
    std::shared_ptr<platform::UITableViewCell> cellForStaticTableView(platform::UITableView& table,
                                                                       const platform::NSIndexPath& path) override;
    double customHeight() override;
    bool handlesSelection() const override { return true; }
    void didSelect(platform::UITableView& table, const platform::NSIndexPath& path) override;

private:
    platform::UIImagePtr icon_;
    std::string title_, subtitle_;
    ScreenServices services_;
};

// A header: a centred text (as many lines as it has) or an image.
class AboutHeaderRow : public StaticTableViewRow {
public:
    const std::string& text() const { return text_; }
    void setText(std::string text);
    const platform::UIImagePtr& image() const { return image_; }
    void setImage(platform::UIImagePtr image) { image_ = std::move(image); }
    unsigned numberOfLines() const { return lines_; }
    std::shared_ptr<platform::UITableViewCell> cellForStaticTableView(platform::UITableView& table,
                                                                       const platform::NSIndexPath& path) override;
    // max(image height, lines × 24) + 20.
    double customHeight() override;

private:
    std::string text_;
    platform::UIImagePtr image_;
    unsigned lines_ = 0;
};

// A title and its value (a phone number, an e-mail address, a web address, an address) with the address it
// leads to. Phone numbers ask before calling (a tablet cannot call: it says so), e-mail opens the mail composer
// when the device can send mail, web addresses ask before leaving the application, the address row opens its
// map page at once, anything else asks first.
class AboutInfoRow : public StaticTableViewRow,
                     public platform::UIAlertViewDelegate,
                     public platform::MFMailComposeViewControllerDelegate,
                     public std::enable_shared_from_this<AboutInfoRow> {
public:
    static std::shared_ptr<AboutInfoRow> make(std::string title, std::string info, std::string actionURL = {});
    const std::string& title() const { return title_; }
    void setTitle(std::string title);
    const std::string& info() const { return info_; }
    void setInfo(std::string info);
    const std::string& actionURL() const { return actionURL_; }
    void setActionURL(std::string url) { actionURL_ = std::move(url); }
    // Only ever raised by a new title or info.
    unsigned numberOfLines() const { return lines_; }
    std::shared_ptr<platform::UITableViewCell> cellForStaticTableView(platform::UITableView& table,
                                                                       const platform::NSIndexPath& path) override;
    // lines × the line height of the info font "big" + 20.
    double customHeight() override;
    bool handlesSelection() const override { return true; }
    void didSelect(platform::UITableView& table, const platform::NSIndexPath& path) override;
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;
    void mailComposeControllerDidFinish(platform::MFMailComposeViewController& controller,
                                        platform::ComposeResult result) override;

private:
    void confirm(const char* key);
    void notice(const char* key);

    std::string title_, info_, actionURL_;
    unsigned lines_ = 0;
    // The navigation of the screen the row was last selected in: what the confirmed link opens through.
    std::weak_ptr<NavigationServices> navigation_;
};

// A logo with padding around it, in an AboutLogoCell.
class AboutLogoHeaderRow : public StaticTableViewRow, public std::enable_shared_from_this<AboutLogoHeaderRow> {
public:
    const platform::UIImagePtr& logo() const { return logo_; }
    void setLogo(platform::UIImagePtr logo) { logo_ = std::move(logo); }
    const platform::UIEdgeInsets& padding() const { return padding_; }
    void setPadding(platform::UIEdgeInsets padding) { padding_ = padding; }
    std::shared_ptr<platform::UITableViewCell> cellForStaticTableView(platform::UITableView& table,
                                                                       const platform::NSIndexPath& path) override;
    // padding top + logo height + padding bottom.
    double customHeight() override;

private:
    platform::UIImagePtr logo_;
    platform::UIEdgeInsets padding_{};
};

class AboutLogoCell : public platform::UITableViewCell {
public:
    explicit AboutLogoCell(const std::string& reuseIdentifier);
    const std::shared_ptr<AboutLogoHeaderRow>& row() const { return row_; }
    void setRow(std::shared_ptr<AboutLogoHeaderRow> row);
    void layoutSubviews() override;

private:
    std::shared_ptr<AboutLogoHeaderRow> row_;
    std::shared_ptr<platform::UIImageView> logoView_;
};

// The number of lines of a text: the parts it splits into at line feeds (0 for no text).
unsigned staticTableLineCount(const std::string& text);
