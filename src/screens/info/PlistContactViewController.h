#pragma once
#include <map>
#include <string>
#include <vector>
#include "screens/info/StaticTableViewController.h"

// The contact page of a shop with several addresses, from the bundle's localised "Contact.plist" (a list of
// entries with "title", "name", "imagePDF", "imagePNG", "address", "email", "phone", "phoneURL", "fax",
// "faxURL"): one entry shows its details at once; several show a menu, one row per entry, each opening
// "info/contact/<index>". An index outside the list shows an empty page. No route opens it. Main thread only.
class PlistContactViewController : public StaticTableViewController {
public:
    using Entry = std::map<std::string, std::string>;
    PlistContactViewController();
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;
    void initWithLocationIndex(const std::string& index, const platform::NavigatorQuery& query);
    // The entries of the list (none when it cannot be read).
    static std::vector<Entry> readEntries();
    // The entries a test gives (none: the bundle's).
    void setEntries(std::vector<Entry> entries) { entries_ = std::move(entries); }
    std::string className() const override { return "PlistContactViewController"; }

private:
    void buildEntry(const Entry& entry);
    std::vector<Entry> entries_;
    bool entriesGiven_ = false;
};
