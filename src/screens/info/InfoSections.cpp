/*
 * Builds the sections of the information pages (menu, about, maker's credits, contact and imprint)
 * from configured texts, images and links. Each section function makes a new section and adds its
 * rows in the order they appear, reading the configuration as it goes. The row helpers answer null
 * for a missing value, and the sections pass that on to addRow without a check, so they count on
 * addRow to accept null. Only the maker's contact details are kept between calls, in a cache
 * behind a lock.
 */
#include "screens/info/InfoSections.h"
#include "platform/Mutex.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/Log.h"
#include "platform/PropertyList.h"
#include "screens/common/ContentLinkPolicy.h"
#include "screens/common/ScreenTabIcons.h"
#include "screens/info/InfoLook.h"
#include "screens/info/StaticTableRows.h"
#include "shell/ZDRURL.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/ZDRImageAdditions.h"

using namespace platform;
using config::kScopeCheckout;
using config::kScopeInfo;
using config::kScopeShop;

namespace infosections {

namespace {

std::string loc(const char* key) { return ZDRLocalizedString(key); }

// With both texts present they become two lines; with one, that text stands alone without a stray
// line break; with neither the result is empty, which the sections take as "no address row".
std::string joinedLines(const char* first, const char* second) {
    auto a = infolook::text(kScopeInfo, first), b = infolook::text(kScopeInfo, second);
    if (a && b) return *a + "\n" + *b;
    return a ? *a : b.value_or("");
}

// A static inside a function is made at its first use, so the lock is ready even for a caller that
// runs during static initialisation.
platform::Mutex& makerMutex() {
    static platform::Mutex m;
    return m;
}
// Hands out a reference, so makerMutex must be held for as long as the result is used. No value
// means "not read yet", which differs from an empty map: a file that was read but holds no
// strings.
std::optional<std::map<std::string, std::string>>& makerCache() {
    static std::optional<std::map<std::string, std::string>> cache;
    return cache;
}

// A phone ("tel:"), e-mail ("mailto:") or web ("https://") row of a configured value; none when it is absent.
std::shared_ptr<AboutInfoRow> linkRow(const char* title, const std::optional<std::string>& value, const char* prefix,
                                      const std::optional<std::string>& target = std::nullopt) {
    // An empty value counts as absent, since its row would have no text and a link with nothing
    // behind the prefix. The row shows the value as configured and only the link is escaped: "030
    // 1234" is shown as it is and opens "tel:030%201234".
    if (!value || value->empty()) return nullptr;
    return AboutInfoRow::make(loc(title), *value, prefix + infolook::escaped(target.value_or(*value)));
}

// The web row's address: the configured one behind "https://", unless it names its own web scheme already, which
// put behind "https://" once more gave an address that opens nothing ("https://https://...").
std::string websiteLink(const std::string& target) {
    const std::string scheme = ContentLinkPolicy::schemeOf(target);
    if (scheme == "http" || scheme == "https") return infolook::escaped(target);
    return "https://" + infolook::escaped(target);
}

}  // namespace

// A null image gives a null row, so a page without a logo gets no empty header.
std::shared_ptr<AboutHeaderRow> imageHeader(UIImagePtr image) {
    if (!image) return nullptr;
    auto row = std::make_shared<AboutHeaderRow>();
    row->setImage(std::move(image));
    return row;
}

std::shared_ptr<AboutHeaderRow> textHeader(std::string text) {
    auto row = std::make_shared<AboutHeaderRow>();
    row->setText(std::move(text));
    return row;
}

std::string contactAddressText() { return joinedLines("contactAddress", "contactCity"); }

std::string impressumAddressText() { return joinedLines("impressumAddress", "impressumCity"); }

std::map<std::string, std::string> makerContactInfo() {
    // Held over the reading of the file too, so that two callers at the same time do not both read
    // it. Callers get a copy, which a later forgetMakerContactInfo cannot change under them.
    platform::MutexLock lock(makerMutex());
    if (makerCache()) return *makerCache();
    auto path = ZDRLocalization::sharedLocalization().pathForResource("quorvane", "plist");
    if (!path) return {};
    std::string error;
    auto list = PropertyList::readFile(*path, &error);
    // A damaged file leaves the maker's contact page without its details: the log says which file and why.
    if (!list) SC_LOG_WNG("The maker's contact details cannot be read: " + error);
    else if (!list->isDictionary()) SC_LOG_WNG("The maker's contact details cannot be read: " + *path + " is not a dictionary");
    // Leaves the cache unset, as the missing path above does, so the next call tries the file
    // again instead of remembering the failure.
    if (!list || !list->isDictionary()) return {};
    std::map<std::string, std::string> info;
    // Values that are not strings are left out without a message; the rows can show text only.
    for (const auto& [key, value] : list->dictionary())
        if (value.isString()) info[key] = value.string();
    makerCache() = info;
    return info;
}

// The next makerContactInfo asks the localization for the path again and reads the file anew, so
// this is needed whenever the localized file may have become a different one.
void forgetMakerContactInfo() {
    platform::MutexLock lock(makerMutex());
    makerCache().reset();
}

std::string mapServiceBase() {
    auto host = infolook::text(kScopeShop, "mapServiceHost");
    // An empty host is treated like an absent one; otherwise the address would have no host at
    // all.
    return "http://" + (host && !host->empty() ? *host : std::string("maps.example.org"));
}

std::string impressumMapSearchURL() {
    auto address = infolook::textOrEmpty(kScopeInfo, "impressumAddress");
    auto city = infolook::textOrEmpty(kScopeInfo, "impressumCity");
    // Address and city are escaped together as one value, so an "&" in a street name cannot end
    // the query early: "Dock 1 & 2" and "Town" give "q=Dock%201%20%26%202,%20Town". The comma
    // stays, as queryValue does not escape it.
    return mapServiceBase() + "/maps?q=" + infolook::queryValue(address + ", " + city);
}

UIImagePtr logoImage(const char* pdfKey, const char* pngKey) {
    auto pdf = infolook::text(kScopeInfo, pdfKey);
    // The PDF has precedence: the PNG key is read only when no PDF is named.
    if (pdf && !pdf->empty()) return ZDRAdditions::imageForPDF(*pdf, CGSizeMake(204, 67));
    auto png = infolook::text(kScopeInfo, pngKey);
    return png && !png->empty() ? UIImage::imageNamed(*png) : nullptr;
}

UIImagePtr menuIcon(const char* key) {
    auto name = infolook::text(kScopeInfo, key);
    auto image = name && !name->empty() ? UIImage::imageNamed(*name) : nullptr;
    if (!image) return nullptr;
    CGSize size = CGSizeMake(ListShopConfig::getFloat(kScopeShop, "menuIconSizeX"), ListShopConfig::getFloat(kScopeShop, "menuIconSizeY"));
    // A width or height of zero or less is no usable target size, so the image then keeps its own.
    if (size.width <= 0 || size.height <= 0) return image;
    return image->resizedImage(size, CGInterpolationQuality::High);
}

UIImagePtr tabIconNamed(const std::string& name) { return screentabicons::named(name); }

std::string tabIconName(const char* key, const char* fallback) { return screentabicons::configured(key, fallback); }

std::shared_ptr<StaticTableViewSection> infoMenuSection() {
    auto section = StaticTableViewSection::sectionWithCapacity(4);
    section->addRow(MenuItemRow::menuItemRowWithIcon(menuIcon("contact_image"), loc("contact"), ZDRURL::URL("info/contact")));
    section->addRow(MenuItemRow::menuItemRowWithIcon(menuIcon("terms_image"), loc("terms_and_conditions_acronym"),
                                                     ZDRURL::URL("info/terms")));
    if (infolook::flag(kScopeCheckout, "hasDeliveryCost"))
        section->addRow(MenuItemRow::menuItemRowWithIcon(menuIcon("delivery_cost"), loc("delivery_cost"),
                                                         ZDRURL::URL("info/deliverycost")));
    // Two switches work together: hasImpressum decides whether there is an entry at all,
    // hasImpressumURL only where it leads. With the first off, the second has no effect.
    if (infolook::flag(kScopeCheckout, "hasImpressum"))
        section->addRow(MenuItemRow::menuItemRowWithIcon(
            menuIcon("impressum_image"), loc("impressum"),
            ZDRURL::URL(infolook::flag(kScopeCheckout, "hasImpressumURL") ? "info/impressumURL" : "info/impressum")));
    section->addRow(MenuItemRow::menuItemRowWithIcon(menuIcon("about_image"), loc("about"), ZDRURL::URL("info/about")));
    return section;
}

std::shared_ptr<StaticTableViewSection> aboutCompanySection() {
    auto section = StaticTableViewSection::sectionWithCapacity(4);
    section->addRow(imageHeader(logoImage("contactPdfLogo", "contactPngLogo")));
    // The configured line in the shop's language where the string tables give it (it is their key).
    if (auto copyright = infolook::text(kScopeInfo, "copyright")) section->addRow(textHeader(ZDRLocalizedString(*copyright)));
    section->addRow(linkRow("phone", infolook::text(kScopeInfo, "contactPhone"), "tel:"));
    section->addRow(linkRow("email", infolook::text(kScopeInfo, "contactEmail"), "mailto:"));
    return section;
}

std::shared_ptr<StaticTableViewSection> makerCreditsSection() {
    auto section = StaticTableViewSection::sectionWithCapacity(4);
    section->addRow(imageHeader(ZDRAdditions::imageForPDF("Quorvane_Logo.pdf", CGSizeMake(108, 69))));
    section->addRow(textHeader(loc("design_and_development")));
    auto maker = makerContactInfo();
    // Looks the key up with find, because operator[] would insert an empty entry for a missing
    // one. A missing key gives no value, and linkRow turns that into no row.
    auto value = [&maker](const char* key) -> std::optional<std::string> {
        auto it = maker.find(key);
        if (it == maker.end()) return std::nullopt;
        return it->second;
    };
    section->addRow(linkRow("phone", value("phone"), "tel:"));
    section->addRow(linkRow("email", value("email"), "mailto:"));
    return section;
}

std::shared_ptr<StaticTableViewSection> contactSection() {
    auto section = StaticTableViewSection::sectionWithCapacity(5);
    section->addRow(imageHeader(logoImage("contactPdfLogo", "contactPngLogo")));
    section->addRow(linkRow("phone", infolook::text(kScopeInfo, "contactPhone"), "tel:"));
    section->addRow(linkRow("email", infolook::text(kScopeInfo, "contactEmail"), "mailto:"));
    // The row needs both texts: contactWebsite is what it shows, contactWebsiteURL what it opens.
    // With either one absent there is no web row.
    if (auto website = infolook::text(kScopeInfo, "contactWebsite"))
        if (auto target = infolook::text(kScopeInfo, "contactWebsiteURL"))
            section->addRow(AboutInfoRow::make(loc("web"), *website, websiteLink(*target)));
    std::string address = contactAddressText();
    // The last part of the URL repeats the configuration key of the address, so the location page
    // is told which address is meant; the imprint passes "impressumAddress" in the same place.
    if (!address.empty())
        section->addRow(AboutInfoRow::make(loc("address"), address, ZDRURL::URL("info/location/contactAddress")));
    return section;
}

std::shared_ptr<StaticTableViewSection> impressumSection() {
    auto section = StaticTableViewSection::sectionWithCapacity(4);
    section->addRow(imageHeader(logoImage("impressumPdfLogo", "impressumPngLogo")));
    section->addRow(linkRow("phone", infolook::text(kScopeInfo, "impressumPhone"), "tel:"));
    section->addRow(linkRow("email", infolook::text(kScopeInfo, "impressumEmail"), "mailto:"));
    std::string address = impressumAddressText();
    // Tested first, so impressumMapSearchURL is not asked for a search with neither street nor
    // city. An absent useNativeMapsApplication counts as off and leads to the application's own
    // location page.
    if (!address.empty())
        section->addRow(AboutInfoRow::make(loc("address"), address,
                                           infolook::flag(kScopeShop, "useNativeMapsApplication")
                                               ? impressumMapSearchURL()
                                               : ZDRURL::URL("info/location/impressumAddress")));
    return section;
}

}  // namespace infosections
