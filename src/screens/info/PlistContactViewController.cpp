/*
 * Fills a table page from the bundled contact list. initWithNavigatorURL decides by the number of
 * entries: exactly one is passed on to initWithLocationIndex as index 0, any other number gives a
 * menu whose rows lead to the entries by position. initWithLocationIndex checks the index and lets
 * buildEntry lay out a header and four information rows. Both read the list only when entries_ is
 * empty, so entries set beforehand are used instead.
 */
#include "screens/info/PlistContactViewController.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "screens/info/StaticTableRows.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRImageAdditions.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {

// A missing key reads as empty text, so an entry may leave keys out.
std::string valueOf(const PlistContactViewController::Entry& entry, const char* key) {
    auto it = entry.find(key);
    return it == entry.end() ? std::string() : it->second;
}

}  // namespace

PlistContactViewController::PlistContactViewController() : StaticTableViewController(UITableViewStyle::Grouped, 10) {}

std::vector<PlistContactViewController::Entry> PlistContactViewController::readEntries() {
    std::vector<Entry> entries;
    auto path = ZDRLocalization::sharedLocalization().pathForResource("Contact", "plist");
    if (!path) return entries;
    std::string error;
    auto list = PropertyList::readFile(*path, &error);
    // A damaged list shows no contacts: the log says which file and why, so that it can be mended.
    if (!list) SC_LOG_WNG("The contacts cannot be read: " + error);
    else if (!list->isArray()) SC_LOG_WNG("The contacts cannot be read: " + *path + " is not a list");
    if (!list || !list->isArray()) return entries;
    for (const auto& item : list->array()) {
        // Skipped items take no index: a dictionary, a text and a dictionary give two entries, 0
        // and 1.
        if (!item.isDictionary()) continue;
        Entry entry;
        for (const auto& [key, value] : item.dictionary())
            if (value.isString()) entry[key] = value.string();
        entries.push_back(std::move(entry));
    }
    return entries;
}

void PlistContactViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    if (entries_.empty()) entries_ = readEntries();
    if (entries_.size() == 1) {
        initWithLocationIndex("0", query);
        return;
    }
    // With no entries this leaves a titled page with an empty section.
    setTitle(localized("contact"));
    auto section = StaticTableViewSection::sectionWithCapacity(entries_.size());
    for (size_t i = 0; i < entries_.size(); ++i)
        section->addRow(MenuItemRow::menuItemRowWithIcon(nullptr, valueOf(entries_[i], "title"),
                                                         ZDRURL::URL("info/contact/" + std::to_string(i))));
    addSection(section);
}

void PlistContactViewController::initWithLocationIndex(const std::string& index, const NavigatorQuery&) {
    SC_ASSERT_MAIN_THREAD();
    if (entries_.empty()) entries_ = readEntries();
    char* end = nullptr;
    long i = std::strtol(index.c_str(), &end, 10);
    // An end still at the start means no digits were read. With two entries, "1" passes, while
    // "2", "-1" and "abc" return before anything is built.
    if (end == index.c_str() || i < 0 || size_t(i) >= entries_.size()) return;
    buildEntry(entries_[size_t(i)]);
}

void PlistContactViewController::buildEntry(const Entry& entry) {
    setTitle(valueOf(entry, "title"));
    auto section = StaticTableViewSection::sectionWithCapacity(entry.size());
    // The header takes the PDF if one is named, else the PNG, else the name as text.
    auto header = std::make_shared<AboutHeaderRow>();
    if (auto pdf = valueOf(entry, "imagePDF"); !pdf.empty())
        header->setImage(ZDRAdditions::imageForPDF(pdf, CGSizeMake(260, 67)));
    else if (auto png = valueOf(entry, "imagePNG"); !png.empty()) {
        auto image = UIImage::imageNamed(png);
        header->setImage(image ? image->resizedImage(CGSizeMake(260, 67), CGInterpolationQuality::High) : nullptr);
    } else
        header->setText(valueOf(entry, "name"));
    section->addRow(header);
    std::string address = valueOf(entry, "address");
    std::string mapLink;
    // With the flag off mapLink stays empty and the address row leads nowhere.
    if (infolook::flag(config::kScopeShop, "useNativeMapsApplication")) {
        std::string oneLine = address;
        // "Main St 1\nTown" becomes "Main St 1, Town". Searching on from p is enough, as the
        // inserted text holds no break.
        for (size_t p = oneLine.find('\n'); p != std::string::npos; p = oneLine.find('\n', p)) oneLine.replace(p, 1, ", ");
        mapLink = infosections::mapServiceBase() + "/maps?q=" + infolook::queryValue(oneLine);
    }
    // The title matters beyond its look: AboutInfoRow::didSelect opens an application link without
    // asking when the row is titled with the localised "address".
    section->addRow(AboutInfoRow::make(localized("address"), address, mapLink));
    // The list's own links: a mail address, and the phone and fax links as the list gives them (every one goes
    // through the information screens' link rule when selected).
    // An entry without an address has nothing to mail to: its row leads nowhere rather than to a mail to nobody.
    const std::string email = valueOf(entry, "email");
    section->addRow(AboutInfoRow::make(localized("email"), email, email.empty() ? std::string() : "mailto:" + email));
    section->addRow(AboutInfoRow::make(localized("phone"), valueOf(entry, "phone"), valueOf(entry, "phoneURL")));
    section->addRow(AboutInfoRow::make(localized("fax"), valueOf(entry, "fax"), valueOf(entry, "faxURL")));
    addSection(section);
}
