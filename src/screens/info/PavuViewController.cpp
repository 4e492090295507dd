/*
 * Fills static tables with a brand's logo, contact data and menu rows. The public constructor
 * builds the main menu, whose rows carry application paths; initWithInfoKey goes through the
 * private constructor, which leaves the table empty, and then adds the sections for the key it was
 * given. The helpers above the class turn the constant contact records into rows, so the about and
 * contact pages share the same row layout. Texts come from the localization, apart from the
 * contact values and the rights notice, which are fixed here.
 */
#include "screens/info/PavuViewController.h"
#include <algorithm>
#include <cctype>
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIBarItems.h"
#include "screens/info/InfoLook.h"
#include "screens/info/InfoSections.h"
#include "screens/info/StaticTableRows.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRImageAdditions.h"

using namespace platform;

namespace {

// The brand's and its agency's contact data, shown as they stand.
struct Contact {
    // Shown and dialled forms are kept apart so that the row can show spaces while the tel: link
    // has none. A changed number must be changed in both.
    const char* phone;      // as shown
    const char* dialling;   // as dialled
    const char* email;
    const char* web;        // a host
};
constexpr Contact kBrand{"+41 61 555 20 20", "+41615552020", "hello@pavu.example", "www.pavu.example"};
constexpr Contact kBrandUsa{"+1 212 555 0140", "+12125550140", "us@pavu.example", "us.pavu.example"};
constexpr Contact kAgency{"+41 44 555 30 30", "+41445553030", "studio@linea-design.example", "www.linea-design.example"};
constexpr const char* kRightsNotice = "© Pavu AG. All rights reserved.";
constexpr const char* kAgencyLogo = "Quorvane_Logo.pdf";

std::string contactText(const char* key) { return ZDRLocalizedString(key); }

// The phone, e-mail and web rows of a contact, each calling, mailing or opening its value.
void addContactRows(StaticTableViewSection& section, const Contact& contact) {
    // Each row takes a localized label, the value as shown and the URL it opens. The values are
    // escaped before they are joined to the scheme.
    section.addRow(AboutInfoRow::make(contactText("phone"), contact.phone, std::string("tel:") + infolook::escaped(contact.dialling)));
    section.addRow(AboutInfoRow::make(contactText("email"), contact.email, std::string("mailto:") + infolook::escaped(contact.email)));
    section.addRow(AboutInfoRow::make(contactText("web"), contact.web, std::string("https://") + infolook::escaped(contact.web)));
}

// The capacity counts the rows the caller will add as well: the about page passes 5 for these two
// and three contact rows, the contact page 2.
std::shared_ptr<StaticTableViewSection> brandHeader(size_t capacity) {
    auto section = StaticTableViewSection::sectionWithCapacity(capacity);
    section->addRow(infosections::imageHeader(UIImage::imageNamed("Pavu-header-white.png")));
    section->addRow(infosections::textHeader(kRightsNotice));
    return section;
}

std::shared_ptr<StaticTableViewSection> contactSection(const char* heading, const char* address, const Contact& contact) {
    // Five rows: the heading, the address and the three from addContactRows.
    auto section = StaticTableViewSection::sectionWithCapacity(5);
    section->addRow(infosections::textHeader(contactText(heading)));
    // The address is a localization key, not the text itself, and its row is made without a URL.
    section->addRow(AboutInfoRow::make(contactText("address"), contactText(address)));
    addContactRows(*section, contact);
    return section;
}

std::shared_ptr<MenuItemRow> menuRow(const char* key, const char* path) {
    return MenuItemRow::menuItemRowWithIcon(nullptr, contactText(key), ZDRURL::URL(path));
}

std::string upper(std::string text) {
    // The lambda takes unsigned char because toupper is undefined for negative values, which the
    // bytes of non-ASCII letters can be where char is signed. It works byte by byte, so multi-byte
    // UTF-8 letters are not converted as letters.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

}  // namespace

PavuViewController::PavuViewController() : StaticTableViewController(UITableViewStyle::Grouped, 4) {
    setTitle(upper(contactText("app_name")));
    // The tab shows the name as localized, while the page title above is in capitals.
    setTabBarItem(std::make_shared<UITabBarItem>(contactText("app_name"), ZDRAdditions::imageForPDF("tabbar_pavu.pdf", CGSizeMake(35, 35)), 0));
    auto logo = std::make_shared<AboutLogoHeaderRow>();
    logo->setLogo(UIImage::imageNamed("Pavu-header.png"));
    logo->setPadding({50, 0, 20, 0});
    // The list's type is spelled out because the logo and the menu rows are pointers to different
    // classes, which could not be deduced as one element type. Each row gets a section of its own,
    // so the grouped table sets the four apart.
    for (const auto& row : std::initializer_list<std::shared_ptr<StaticTableViewRow>>{
             logo, menuRow("contact", "pavu/contact"), menuRow("about", "pavu/about"), menuRow("change_language", "info/lang")}) {
        auto section = StaticTableViewSection::sectionWithCapacity(1);
        section->addRow(row);
        addSection(section);
    }
}

// The empty InfoPage tag selects this constructor, which adds no rows, title or tab item, so the
// sub-pages do not start with the main menu.
PavuViewController::PavuViewController(InfoPage) : StaticTableViewController(UITableViewStyle::Grouped, 4) {}

std::shared_ptr<PavuViewController> PavuViewController::initWithInfoKey(const std::string& key, const NavigatorQuery&) {
    // Uses new because make_shared cannot reach the private constructor.
    auto page = std::shared_ptr<PavuViewController>(new PavuViewController(InfoPage{}));
    // Keys are compared exactly, including case. Sections appear in the order they are added.
    if (key == "about") {
        page->setTitle(contactText("about"));
        auto brand = brandHeader(5);
        addContactRows(*brand, kBrand);
        page->addSection(brand);
        auto agency = StaticTableViewSection::sectionWithCapacity(5);
        agency->addRow(infosections::imageHeader(ZDRAdditions::imageForPDF(kAgencyLogo, CGSizeMake(260, 80))));
        agency->addRow(infosections::textHeader(contactText("design")));
        addContactRows(*agency, kAgency);
        page->addSection(agency);
        page->addSection(infosections::makerCreditsSection());
    } else if (key == "contact") {
        page->setTitle(contactText("contact"));
        page->addSection(brandHeader(2));
        page->addSection(contactSection("contact_international", "address_international", kBrand));
        page->addSection(contactSection("contact_usa", "address_usa", kBrandUsa));
    }
    return page;
}

void PavuViewController::viewDidLoad() {
    StaticTableViewController::viewDidLoad();
    // Applies to the main menu and the sub-pages alike, since they are one class.
    if (tableView()) tableView()->setRowHeight(40);
}
