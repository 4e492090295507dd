// The fixed information tables: the rows' heights and lines, what a row does when selected, the menu by the
// shop's switches, pages that leave out what is not configured, and the map page of one place.
#include <algorithm>
#include <fstream>
#include <sstream>
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIWebView.h"
#include "platform/ui/URLNavigator.h"
#include "screens/info/AboutViewController.h"
#include "screens/info/ContactViewController.h"
#include "screens/info/ImpressumViewController.h"
#include "screens/info/InfoTestSupport.h"
#include "screens/info/InfoSections.h"
#include "screens/info/InfoViewController.h"
#include "screens/info/LocationViewController.h"
#include "screens/info/PavuViewController.h"
#include "screens/info/PlistContactViewController.h"
#include "screens/info/StaticTableRows.h"
#include "screens/info/URLDocumentViewController.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Bundle.h"
#include "platform/Locale.h"
#include "platform/RunLoop.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "shell/ZDRURL.h"

using namespace platform;

namespace {

// Fixture for the information pages. Tests set a configuration through the base class, build a
// page and compare rowLines, a flat text picture of its rows, with the lines they expect.
class InfoPagesTest : public infotest::InfoTest {
protected:
    // The opened URLs are kept in the shared application object, so they would still be there for
    // the next test, which may expect that nothing was opened.
    void TearDown() override {
        UIApplication::shared().clearOpenedURLs();
        InfoTest::TearDown();
    }
    // The titles and values of a page's rows, one line each.
    static std::vector<std::string> rowLines(const StaticTableViewController& page) {
        std::vector<std::string> lines;
        for (const auto& section : page.sections())
            for (const auto& row : section->rows()) {
                // The casts are tried in this order, and a row of another kind adds no line. An
                // AboutLogoHeaderRow, for one, is left out, so an index into the lines is not
                // always an index into the rows. A header with an image reads "header image"
                // whatever its text is.
                if (auto menu = std::dynamic_pointer_cast<MenuItemRow>(row))
                    lines.push_back("menu " + menu->title() + " -> " + menu->actionURL());
                else if (auto info = std::dynamic_pointer_cast<AboutInfoRow>(row))
                    lines.push_back("info " + info->title() + ": " + info->info() + " -> " + info->actionURL());
                else if (auto header = std::dynamic_pointer_cast<AboutHeaderRow>(row))
                    lines.push_back(header->image() ? "header image" : "header " + header->text());
            }
        return lines;
    }
    // Expected links are built by the same function that the pages' links are compared against, so
    // a test names only the path and does not fix the application's URL prefix.
    std::string url(const char* path) { return ZDRURL::URL(path); }
};

TEST_F(InfoPagesTest, RowHeightsAndLines) {
    UITableView table(CGRectMake(0, 0, 320, 480), UITableViewStyle::Grouped);
    // 44 is the floor for the height checks below: a row's own height counts only where it is
    // larger.
    table.setRowHeight(44);
    StaticTableViewController page;
    auto header = std::make_shared<AboutHeaderRow>();
    header->setText("one\ntwo\nthree");
    EXPECT_EQ(header->numberOfLines(), 3u);
    EXPECT_EQ(header->customHeight(), 92);  // max(0, 3 × 24) + 20

    auto info = AboutInfoRow::make("Phone", "line 1\nline 2");
    EXPECT_EQ(info->numberOfLines(), 2u);
    info->setInfo("one line");
    EXPECT_EQ(info->numberOfLines(), 2u);  // never lowered

    // Without an icon the row asks for 10 points. Further down the same row sits in the table and
    // gets 44 instead.
    auto menu = MenuItemRow::menuItemRowWithIcon(nullptr, "Contact", "");
    EXPECT_EQ(menu->customHeight(), 10);
    auto logo = std::make_shared<AboutLogoHeaderRow>();
    // No picture is set, so the height is the padding alone: 50 + 20 = 70.
    logo->setPadding({50, 0, 20, 0});
    EXPECT_EQ(logo->customHeight(), 70);

    // The capacity is no row count. This section is made for 3 and holds 2, and the one made for 1
    // below stays empty and reports 0 rows and no title.
    auto section = StaticTableViewSection::sectionWithCapacity(3);
    section->addRow(header);
    section->addRow(menu);
    page.addSection(section);
    page.addSection(StaticTableViewSection::sectionWithCapacity(1));
    EXPECT_EQ(page.heightForRowAtIndexPath(table, {0, 0}), 92);
    EXPECT_EQ(page.heightForRowAtIndexPath(table, {0, 1}), 44);  // below the table's row height
    EXPECT_EQ(page.numberOfRowsInSection(table, 1), 0);
    EXPECT_FALSE(page.titleForHeaderInSection(table, 1));

    // The width stays 320, but the height does not grow evenly with the content: 100 gives 140,
    // which is 40 more, while 300 gives 310, only 10 more.
    EXPECT_EQ(StaticTableViewController::popoverSizeForContentHeight(100), CGSizeMake(320, 140));
    EXPECT_EQ(StaticTableViewController::popoverSizeForContentHeight(300), CGSizeMake(320, 310));
}

TEST_F(InfoPagesTest, TheMenuFollowsTheShopsSwitches) {
    // The paths are listed in row order and compared as a whole, so a row that is moved, missing
    // or added fails the case.
    struct Case {
        const char* name;
        const char* checkout;
        std::vector<std::string> paths;
    };
    // Contact, terms and about stand in all three menus. Delivery cost comes right after the
    // terms, and the imprint just before about. With hasImpressumURL set, the imprint row leads to
    // info/impressumURL instead of info/impressum.
    const Case cases[] = {
        {"neither", "", {"info/contact", "info/terms", "info/about"}},
        {"imprint by URL, no delivery cost",
         R"(<boolean name="hasImpressum" value="true"/><boolean name="hasImpressumURL" value="true"/>)",
         {"info/contact", "info/terms", "info/impressumURL", "info/about"}},
        {"both", R"(<boolean name="hasImpressum" value="true"/><boolean name="hasDeliveryCost" value="true"/>)",
         {"info/contact", "info/terms", "info/deliverycost", "info/impressum", "info/about"}},
    };
    for (const auto& c : cases) {
        // The configuration has to be in place before the controller is made, because the rows are
        // read straight after its construction.
        useConfigBody(std::string("<checkout>") + c.checkout + "</checkout>");
        InfoViewController menu;
        std::vector<std::string> paths;
        // Only section 0 is read, and each cast result is used at once, so this section may hold
        // nothing but MenuItemRow objects.
        for (const auto& row : menu.sections().at(0)->rows())
            paths.push_back(std::dynamic_pointer_cast<MenuItemRow>(row)->actionURL());
        std::vector<std::string> expected;
        for (const auto& p : c.paths) expected.push_back(url(p.c_str()));
        EXPECT_EQ(paths, expected) << c.name;
    }
}

TEST_F(InfoPagesTest, PagesShowTheConfiguredDataAndLeaveOutWhatIsMissing) {
    useDemoConfig();
    ContactViewController contact;
    EXPECT_EQ(contact.title(), "Contact");
    // The spaces of the phone number are escaped in its tel: link but kept in the text. The
    // address row leads to the application's own location page, the one
    // TheAddressRowOpensItsMapPageAtOnce opens.
    EXPECT_EQ(rowLines(contact), (std::vector<std::string>{
                                     "header image",
                                     "info Phone: +49 40 555 01 23 -> tel:+49%2040%20555%2001%2023",
                                     "info E-mail: info@demo.de -> mailto:info@demo.de",
                                     "info Web: demo-shop.example -> https://www.demo-shop.example/contact",
                                     "info Address: Hafenstraße 1\n20457 Hamburg -> " + url("info/location/contactAddress"),
                                 }));
    AboutViewController about;
    EXPECT_EQ(about.sections().size(), 3u);
    EXPECT_EQ(rowLines(about).at(1), "header © Demo Shop & Co.\nAll rights reserved.");
    // The configured line in the shop's language, as the string tables give it.
    for (const auto& [language, line] : std::vector<std::pair<std::string, std::string>>{
             {"de", "© Demo Shop & Co.\nAlle Rechte vorbehalten."}, {"fr", "© Demo Shop & Co.\nTous droits réservés."}}) {
        // The language is switched before the page is made, and each language gets a new page, so
        // the check does not depend on an existing page changing its rows.
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(language);
        AboutViewController translated;
        EXPECT_EQ(rowLines(translated).at(1), "header " + line) << language;
    }
    // The localization object is shared, so the language chosen in the loop would otherwise carry
    // over to the pages made below and to later tests.
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(std::nullopt);

    // Nothing configured: no dialable placeholder, no mail to nowhere, no address row.
    useConfigBody("<info/>");
    // With an empty info element every contact row is dropped, not shown with an empty value.
    // PlistContactViewController differs here: it keeps its address, e-mail, phone and fax rows
    // even when they are empty.
    ContactViewController bare;
    EXPECT_TRUE(rowLines(bare).empty());
    ImpressumViewController imprint;
    EXPECT_TRUE(rowLines(imprint).empty());
}

TEST_F(InfoPagesTest, AWebsiteWithASpaceIsEscapedAndTheImprintMapFollowsTheSwitch) {
    useConfigBody(R"(<boolean name="useNativeMapsApplication" value="true"/><string name="mapServiceHost" value="maps.example.net"/>
        <info><string name="contactWebsite" value="Our site"/><string name="contactWebsiteURL" value="www.example.org/a b"/>
        <string name="impressumAddress" value="Seestrasse 10"/><string name="impressumCity" value="8002 Zürich"/></info>)");
    ContactViewController contact;
    auto lines = rowLines(contact);
    EXPECT_EQ(lines.at(0), "info Web: Our site -> https://www.example.org/a%20b");
    // An address that names its web scheme keeps it: put behind "https://" again it opened nothing.
    for (const char* named : {"https://www.example.org/a b", "http://www.example.org/a b", "HTTPS://www.example.org/a b"}) {
        useConfigBody(std::string(R"(<info><string name="contactWebsite" value="Our site"/><string name="contactWebsiteURL" value=")") +
                      named + R"("/></info>)");
        ContactViewController page;
        std::string expected = std::string(named);
        // Each address holds exactly one space, so a single replacement gives the whole expected
        // link.
        expected.replace(expected.find(' '), 1, "%20");
        EXPECT_EQ(rowLines(page).at(0), "info Web: Our site -> " + expected) << named;
    }
    // Set again because the loop above replaced the configuration, and with it the maps switch and
    // the host that the imprint's address link needs.
    useConfigBody(R"(<boolean name="useNativeMapsApplication" value="true"/><string name="mapServiceHost" value="maps.example.net"/>
        <info><string name="impressumAddress" value="Seestrasse 10"/><string name="impressumCity" value="8002 Zürich"/></info>)");
    ImpressumViewController imprint;
    // Street and city are joined by a line break in the shown text but by a comma and a space in
    // the query. The "ü" is escaped as its two UTF-8 bytes, %C3%BC.
    EXPECT_EQ(rowLines(imprint).back(),
              "info Address: Seestrasse 10\n8002 Zürich -> http://maps.example.net/maps?q=Seestrasse%2010,%208002%20Z%C3%BCrich");
}

// A name or address with "&", "#", "+", "=" or "@" split the map service's query: the demo shop's own route asked
// for "Demo Shop " with its coordinates cut off. Each now goes whole as one value.
TEST_F(InfoPagesTest, ANameOrAddressReachesTheMapServiceWhole) {
    // The street is written as XML, so "&amp;" arrives as a plain "&" and the configured address
    // is "Hof 3 & 4 #2".
    useConfigBody(R"(<boolean name="useNativeMapsApplication" value="true"/><string name="mapServiceHost" value="maps.example.net"/>
        <info><string name="impressumAddress" value="Hof 3 &amp; 4 #2"/><string name="impressumCity" value="8002 Zürich"/></info>)");
    const struct {
        const char* name;
        const char* query;
    } names[] = {
        {"Demo Shop & Co.", "Demo%20Shop%20%26%20Co."},
        {"Bau+Garten #7", "Bau%2BGarten%20%237"},
        {"a=b?c@d;e", "a%3Db%3Fc%40d%3Be"},
        {"Zürich, Seestrasse 10/2", "Z%C3%BCrich,%20Seestrasse%2010/2"},
    };
    for (const auto& each : names) {
        // The second pair, the extent of the shown region, does not appear in the link. The
        // coordinates are written with six decimals, so 8.25 becomes 8.250000.
        const Location place({47.5, 8.25}, {0.01, 0.01}, each.name, "", "");
        EXPECT_EQ(LocationViewController::itineraryURL(place),
                  std::string("http://maps.example.net/maps?q=") + each.query + "@47.500000,8.250000");
    }
    ImpressumViewController imprint;
    EXPECT_EQ(rowLines(imprint).back(),
              "info Address: Hof 3 & 4 #2\n8002 Zürich -> http://maps.example.net/maps?q=Hof%203%20%26%204%20%232,%208002%20Z%C3%BCrich");
}

TEST_F(InfoPagesTest, SelectingARowConfirmsRefusesOrOpens) {
    useDemoConfig();
    // The table shows in a screen: the rows open what is confirmed through that screen's navigation.
    auto shown = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyle::Grouped);
    // A second name for the same table: the screen holds it through the shared pointer, while
    // didSelect takes a reference.
    UITableView& table = *shown;
    auto handed = std::make_shared<screenstest::HandedNavigation>(URLNavigator::shared(), &UIApplication::shared());
    auto screen = std::make_shared<ScreenViewController>();
    screen->setView(shown);
    screen->setServices(ScreenServices().withNavigation(handed));
    // One selection of a row: what it is made of, the alert it should raise, the button pressed,
    // and the URL that should reach the system afterwards.
    struct Case {
        const char* name;
        const char* title;
        const char* actionURL;
        bool tablet;
        const char* alertTitle;  // empty: none
        bool pressYes;
        const char* opened;      // what the system got, empty: nothing
    };
    // Kept in a variable of its own because the case table stores only a pointer to its
    // characters, and the string has to live as long as the table is used.
    const std::string app = url("info/contact");
    // Questions name the row's shown value, here 044, and not the number in the link. Refusals
    // quote the link itself. The title "Other" with an application link gives "Open 044?", while
    // "Web" with an https link adds "in the browser". Refused links and the phone row on a tablet
    // bring only a notice, and nothing is opened.
    const Case cases[] = {
        {"phone on a phone", "Phone", "tel:+41445550123", false, "Call 044?", true, "tel:+41445550123"},
        {"phone, declined", "Phone", "tel:+41445550123", false, "Call 044?", false, ""},
        {"phone on a tablet", "Phone", "tel:+41445550123", true, "This device cannot call 044.", false, ""},
        {"web", "Web", "https://www.example.org", false, "Open 044 in the browser?", true, "https://www.example.org"},
        {"other application page asks first", "Other", app.c_str(), false, "Open 044?", false, ""},
        {"a script is refused", "Other", "javascript:alert(1)", false, "This link cannot be opened: javascript:alert(1)", false, ""},
        {"a local file is refused", "Web", "file:///etc/passwd", false, "This link cannot be opened: file:///etc/passwd", false, ""},
    };
    for (const auto& c : cases) {
        if (c.tablet) useTablet();
        // Both records are shared and keep growing, so they are cleared for each case. Otherwise
        // the count of one alert and the comparison of opened URLs would include earlier cases.
        UIAlertBase::clearHistory();
        UIApplication::shared().clearOpenedURLs();
        auto row = AboutInfoRow::make(c.title, "044", c.actionURL);
        row->didSelect(table, {0, 0});
        if (*c.alertTitle) {
            ASSERT_EQ(UIAlertBase::history().size(), 1u) << c.name;
            EXPECT_EQ(UIAlertBase::history()[0].title, c.alertTitle) << c.name;
            auto alert = UIAlertBase::topAlert();
            ASSERT_TRUE(alert) << c.name;
            // Button 1 confirms and button 0 is the other answer. In the refusal and tablet cases,
            // pressing button 0 just closes the notice.
            alert->pressButton(c.pressYes ? 1 : 0);
            // Time is let pass before the opened URLs are read, so that whatever the button sets
            // off has happened by then.
            advance(1);
        } else {
            EXPECT_TRUE(UIAlertBase::history().empty()) << c.name;
        }
        const auto& opened = UIApplication::shared().openedURLs();
        if (*c.opened)
            EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << c.name;
        else
            EXPECT_TRUE(opened.empty()) << c.name;
        // The device profile and the main screen are shared, so the phone is put back here. The
        // cases after the tablet one expect the phone's behaviour.
        if (c.tablet) {
            DeviceProfile::setCurrent(DeviceProfile::phone());
            UIScreen::mainScreen()->reset();
        }
    }
}

// The e-mail row of a contact page: the composer addressed to the row's address; a mail the composer could not
// send is said, one sent or cancelled is not.
TEST_F(InfoPagesTest, AMailRowsComposerThatFailsToSendSaysSo) {
    useDemoConfig();
    auto shown = std::make_shared<UITableView>(CGRectMake(0, 0, 320, 480), UITableViewStyle::Grouped);
    auto screen = std::make_shared<ScreenViewController>();
    screen->setView(shown);
    makeWindow();
    // The screen is the window's root because the row presents the composer on the screen that
    // shows its table, and the test fetches it from there.
    window->setRootViewController(screen);
    // The second value tells whether an alert is due. Only a failed mail needs one.
    const std::pair<ComposeResult, bool> cases[] = {
        {ComposeResult::Failed, true}, {ComposeResult::Sent, false}, {ComposeResult::Cancelled, false}};
    for (const auto& [result, told] : cases) {
        UIAlertBase::clearHistory();
        auto row = AboutInfoRow::make("E-mail", "info@demo.ch", "mailto:info@demo.ch");
        row->didSelect(*shown, {0, 0});
        auto mail = std::dynamic_pointer_cast<MFMailComposeViewController>(screen->presentedViewController());
        ASSERT_TRUE(mail) << int(result);
        // The recipient is the address from the row's mailto: link, without the scheme.
        EXPECT_EQ(mail->mail().toRecipients, std::vector<std::string>{"info@demo.ch"});
        mail->finishWithResult(result);
        // The composer has to be gone after each of the three results, failure included, so the
        // check waits for the dismissal first.
        advance(2);
        EXPECT_FALSE(screen->presentedViewController()) << int(result);
        if (told) {
            ASSERT_EQ(UIAlertBase::history().size(), 1u);
            // Title and message are compared with the string table entries, not with fixed words,
            // so the check holds in whichever language the test runs.
            EXPECT_EQ(UIAlertBase::history()[0].title, ZDRLocalizedString("email"));
            EXPECT_EQ(UIAlertBase::history()[0].message, ZDRLocalizedString("email_sending_failed"));
            // Takes the alert off the screen without pressing a button, so that it does not stand
            // over the next case's composer.
            UIAlertBase::dismissAllSilently();
        } else {
            EXPECT_TRUE(UIAlertBase::history().empty()) << int(result);
        }
    }
}

TEST_F(InfoPagesTest, TheAddressRowOpensItsMapPageAtOnce) {
    useDemoConfig();
    makeWindow();
    auto navigation = std::make_shared<UINavigationController>();
    auto contact = std::make_shared<ContactViewController>();
    auto handed = std::make_shared<screenstest::HandedNavigation>(URLNavigator::shared());
    // The services are handed over before the page is pushed, so the page has its navigation by
    // the time a row is selected.
    contact->setServices(ScreenServices().withNavigation(handed));
    navigation->pushViewController(contact, false);
    URLNavigator::shared().setWindow(window);
    URLNavigator::shared().setRootViewController(navigation);
    // The part of the path in brackets is passed to the page as its argument:
    // info/location/contactAddress calls initWithLocationId with "contactAddress". Without this
    // entry the shared navigator would not know which page to make for the row's link.
    URLNavigator::shared().urlMap().fromPush(url("info/location/(initWithLocationId:)"), "LocationViewController");
    advance(1);
    // The address is the last of the demo shop's five contact rows (picture, phone, e-mail, web,
    // address), hence row 4 in the index path below.
    auto address = std::dynamic_pointer_cast<AboutInfoRow>(contact->sections()[0]->rows().back());
    ASSERT_TRUE(address);
    UIAlertBase::clearHistory();
    address->didSelect(*contact->tableView(), {0, 4});
    advance(1);
    // The row opens an application page without asking, unlike the row titled "Other" in
    // SelectingARowConfirmsRefusesOrOpens, whose application link brings up a question first.
    EXPECT_TRUE(UIAlertBase::history().empty());
    auto page = std::dynamic_pointer_cast<LocationViewController>(navigation->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->location());
    EXPECT_EQ(page->location()->title(), "Demo Shop & Co.");
    // The place links back to the contact page.
    EXPECT_EQ(page->location()->actionURL(), url("info/contact"));
    EXPECT_NEAR(page->mapView()->region().center.latitude, 53.5438, 1e-4);
    // The place is already selected when the page appears, without a tap on its pin.
    EXPECT_EQ(page->mapView()->selectedAnnotations().size(), 1u);
    // The navigator is shared between tests, so the entry made above is taken out again, and the
    // window lets go of the test's controllers.
    URLNavigator::shared().urlMap().removeURL(url("info/location/(initWithLocationId:)"));
    window->setRootViewController(nullptr);
}

TEST_F(InfoPagesTest, LocationsFromTheConfigurationOrTheQuery) {
    useConfigBody("<info/>");
    LocationViewController none;
    // An empty query leaves only the configuration to look in, and that has no coordinates.
    none.initWithLocationId("contactAddress", {});
    EXPECT_FALSE(none.location()) << "no coordinates configured: no place at 0°, 0°";

    LocationViewController store;
    Value::Dictionary location{{"latitude", Value(47.5)}, {"longitude", Value(8.25)}, {"latitudeDelta", Value(0.004385)},
                               {"longitudeDelta", Value(0.004705)}, {"title", Value(std::string("Two words"))}};
    // The query carries the place itself, so the empty configuration does not matter.
    // bottomBarHidden comes the same way and sets how the page is pushed.
    store.initWithLocationId("location", {{"location", Value(location)}, {"bottomBarHidden", Value(true)}});
    ASSERT_TRUE(store.location());
    EXPECT_TRUE(store.hidesBottomBarWhenPushed());
    EXPECT_TRUE(store.location()->actionURL().empty());
    // This configuration names no mapServiceHost, and the link uses maps.example.org. The tests
    // above set another host.
    EXPECT_EQ(LocationViewController::itineraryURL(*store.location()),
              "http://maps.example.org/maps?q=Two%20words@47.500000,8.250000");
    auto pin = store.viewForAnnotation(*std::make_shared<MKMapView>(), store.location());
    ASSERT_TRUE(pin);
    EXPECT_FALSE(pin->rightCalloutAccessoryView()) << "no action URL: no callout button";
    EXPECT_TRUE(pin->canShowCallout());

    // The place of a content page's map action has coordinates only: its pin opens no callout, which showed as an
    // empty box over the place.
    LocationViewController place;
    // The title and both deltas are missing, and the place is still made: latitude and longitude
    // are enough.
    place.initWithLocationId("coordinates",
                             {{"location", Value(Value::Dictionary{{"latitude", Value(53.54)}, {"longitude", Value(9.96)}})}});
    ASSERT_TRUE(place.location());
    auto bare = place.viewForAnnotation(*std::make_shared<MKMapView>(), place.location());
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->canShowCallout());

    // Without a title the word "Route" stands in front of the "@", so the query does not begin
    // with the bare coordinates.
    Location untitled({1, 2}, {0.1, 0.1}, "", "", "");
    EXPECT_EQ(LocationViewController::itineraryURL(untitled), "http://maps.example.org/maps?q=Route@1.000000,2.000000");
}

TEST_F(InfoPagesTest, AContactListOfOneShowsItsDetailsAndOfThreeAMenu) {
    useDemoConfig();
    const PlistContactViewController::Entry zurich{{"title", "Zürich"}, {"name", "Demo Zürich"}, {"address", "Seestrasse 10\n8002 Zürich"},
                                                   {"email", "zh@demo.ch"}, {"phone", "044 555 01 00"}, {"phoneURL", "tel:0445550100"}};
    PlistContactViewController one;
    // The entries have to be set before the init call, which picks the layout from their number:
    // one entry gives its details and its title, several give a menu.
    one.setEntries({zurich});
    one.initWithNavigatorURL(url("info/contact"), {});
    EXPECT_EQ(one.title(), "Zürich");
    // No fax is given, yet its row is there with an empty value. The address row shows its text
    // but has no link.
    EXPECT_EQ(rowLines(one), (std::vector<std::string>{"header Demo Zürich", "info Address: Seestrasse 10\n8002 Zürich -> ",
                                                       "info E-mail: zh@demo.ch -> mailto:zh@demo.ch",
                                                       "info Phone: 044 555 01 00 -> tel:0445550100", "info Fax:  -> "}));
    PlistContactViewController three;
    three.setEntries({zurich, {{"title", "Bern"}}, {{"title", "Basel"}}});
    three.initWithNavigatorURL(url("info/contact"), {});
    EXPECT_EQ(three.title(), "Contact");
    // The links end in the entry's position counted from 0, the same number that
    // initWithLocationIndex takes as text.
    EXPECT_EQ(rowLines(three), (std::vector<std::string>{"menu Zürich -> " + url("info/contact/0"), "menu Bern -> " + url("info/contact/1"),
                                                         "menu Basel -> " + url("info/contact/2")}));
    // An entry without a mail address: its row leads nowhere, where it opened a mail to an empty address.
    PlistContactViewController bern;
    bern.setEntries({zurich, {{"title", "Bern"}, {"name", "Demo Bern"}, {"phone", "031 555 01 00"}}});
    // Index "1" is the second entry, Bern. It has a phone number but no phoneURL, so its phone row
    // gets no link: none is derived from the number.
    bern.initWithLocationIndex("1", {});
    EXPECT_EQ(rowLines(bern), (std::vector<std::string>{"header Demo Bern", "info Address:  -> ", "info E-mail:  -> ",
                                                        "info Phone: 031 555 01 00 -> ", "info Fax:  -> "}));
    PlistContactViewController outside;
    outside.setEntries({zurich});
    // There is only entry 0. An index past the end gives a page without sections.
    outside.initWithLocationIndex("7", {});
    EXPECT_TRUE(outside.sections().empty());
}

}  // namespace

TEST_F(InfoPagesTest, TheBrandedTabItsAboutAndContactPages) {
    useDemoConfig();
    PavuViewController tab;
    EXPECT_EQ(tab.title(), "PAVU");
    EXPECT_EQ(tab.tabBarItem()->title(), "Pavu");  // the string table's own case
    // Four sections, but only three lines are expected from rowLines below, because the logo row
    // at the top is of a kind it does not print.
    ASSERT_EQ(tab.sections().size(), 4u);
    EXPECT_TRUE(std::dynamic_pointer_cast<AboutLogoHeaderRow>(tab.sections()[0]->rows().at(0)));
    EXPECT_EQ(rowLines(tab), (std::vector<std::string>{"menu Contact -> " + url("pavu/contact"), "menu About -> " + url("pavu/about"),
                                                       "menu Change shop -> " + url("info/lang")}));

    auto contact = PavuViewController::initWithInfoKey("contact", {});
    EXPECT_EQ(contact->title(), "Contact");
    // Without the picture rows, which depend on the bundle's images.
    const auto textLines = [&](const StaticTableViewController& page) {
        // A picture row reads "header image" when its image was found and "header " with no text
        // when it was not. Dropping both forms gives the same lines either way, so the fixed
        // indexes below stay valid.
        auto all = rowLines(page);
        all.erase(std::remove_if(all.begin(), all.end(), [](const std::string& line) { return line == "header image" || line == "header "; }),
                  all.end());
        return all;
    };
    auto lines = textLines(*contact);
    ASSERT_EQ(lines.size(), 1u + 5u + 5u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], "header © Pavu AG. All rights reserved.");
    EXPECT_EQ(lines[1], "header International");
    // rfind with position 0 can match only at the start, so this checks the prefix and leaves the
    // rest of the address open.
    EXPECT_EQ(lines[2].rfind("info Address: Pavu AG\n", 0), 0u) << lines[2];
    EXPECT_EQ(lines[2].substr(lines[2].size() - 4), " -> ") << "the address is no link";
    EXPECT_EQ(lines[3], "info Phone: +41 61 555 20 20 -> tel:+41615552020");
    EXPECT_EQ(lines[6], "header United States");

    auto about = PavuViewController::initWithInfoKey("about", {});
    EXPECT_EQ(about->title(), "About");
    ASSERT_EQ(about->sections().size(), 3u);
    EXPECT_EQ(textLines(*about).at(4), "header Design");

    // An unknown key still returns a page, only without title and sections, so a caller gets no
    // null pointer for it.
    auto other = PavuViewController::initWithInfoKey("imprint", {});
    EXPECT_TRUE(other->title().empty());
    EXPECT_TRUE(other->sections().empty());
}

namespace {

// A document page that cannot load says so, and every demo shop has its own documents, which name the costs the
// demo shop charges (5.90 and 14.90 EUR) and no other currency.
// The information page's sync row dates the last sync as the shop's locale writes dates, as the page's words
// are: an English device with the German shop shows no American date.
TEST_F(InfoPagesTest, TheSyncRowDatesTheSyncInTheShopsLocale) {
    // Device and shop are given different locales on purpose, so that a date written by the wrong
    // one shows. Both are put back before the checks, as they are shared with other tests.
    const auto shopBefore = ZDRLocalization::sharedLocalization().localeIdentifier();
    Locale::setCurrent(Locale("en_US"));
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    // The moment is noon UTC, so it falls on the same day in time zones up to eleven hours either
    // way.
    const std::string german = SyncItemRow::subtitleForSyncDate(Date(1765540800));  // 12 December 2025
    ZDRLocalization::sharedLocalization().setLocaleIdentifier(shopBefore);
    Locale::resetCurrent();
    EXPECT_NE(german.find("12.12.2025"), std::string::npos) << german;
    // A German text would shorten the month to "Dez", so "Dec" could only come from the English
    // device.
    EXPECT_EQ(german.find("Dec"), std::string::npos) << german;
    // A date of 0 gives an empty text and not a day in 1970.
    EXPECT_EQ(SyncItemRow::subtitleForSyncDate(Date(0)), "");
}

// Adds nothing to the base fixture. It gives the tests of the HTML documents a suite name of their
// own.
class DocumentPagesTest : public infotest::InfoTest {};

std::string fileText(const std::string& url) {
    std::ifstream in(url.substr(std::string("file://").size()));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(DocumentPagesTest, APageThatCannotLoadSaysSoAndEveryShopHasItsDocuments) {
    useDemoConfig();
    struct Case {
        const char* url;
        const char* why;
        const char* logged;  // what the log names
    };
    const Case cases[] = {
        {"", "no document (a shop without its page)", "has no document to show"},
        {"file:///no/such/page.html", "a file that cannot be read", "/no/such/page.html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testsupport::LogCapture log;
        auto page = std::make_shared<URLDocumentViewController>(c.url);
        // Asking for the view is what makes the page build it and begin loading, so the log has to
        // be captured before this line.
        page->view();
        // Waits at most five seconds and stops as soon as the message shows. The label is tested
        // for null because it need not exist before the load has failed.
        RunLoop::runUntil([&] { return page->messageLabel() && !page->messageLabel()->isHidden(); }, std::chrono::seconds(5));
        ASSERT_NE(page->messageLabel(), nullptr);
        EXPECT_FALSE(page->messageLabel()->isHidden());
        EXPECT_EQ(page->messageLabel()->text(), ZDRLocalizedString("document_load_error"));
        EXPECT_FALSE(page->indicator()->isAnimating());
        EXPECT_TRUE(log.contains(c.logged)) << ::testing::PrintToString(log.lines());
    }
    for (uint32_t shop : {1u, 2u}) {
        SCOPED_TRACE("shop " + std::to_string(shop));
        // The "%u" is replaced by the shop's number, so "agb%u" with shop 1 stands for agb1.html.
        for (const char* name : {"agb%u", "impressum%u", "deliverycost%u"})
            EXPECT_FALSE(URLDocumentViewController::bundleDocumentURL(name, shop).empty()) << name;
        std::string costs = fileText(URLDocumentViewController::bundleDocumentURL("deliverycost%u", shop));
        // This searches the HTML source, not the parsed text, so the no-break space has to be
        // given as the entity the file contains.
        for (const char* amount : {"EUR&#160;5,90", "EUR&#160;14,90"}) EXPECT_NE(costs.find(amount), std::string::npos) << amount;
        EXPECT_EQ(costs.find("CHF"), std::string::npos);
    }
    // A page that loads shows no message.
    auto loaded = std::make_shared<URLDocumentViewController>(URLDocumentViewController::bundleDocumentURL("deliverycost%u", 1));
    loaded->view();
    RunLoop::runUntil([&] { return !loaded->webView()->isHidden(); }, std::chrono::seconds(5));
    EXPECT_FALSE(loaded->webView()->isHidden());
    // The label may never have been made when nothing failed, so a null label counts as no
    // message.
    EXPECT_TRUE(!loaded->messageLabel() || loaded->messageLabel()->isHidden());
}

// French puts a space before ":", ";", "!" and "?": a no-break one, so that a wrapped line never starts with the
// sign ("Standard (2 à 3 jours)" at the end of one line, ": EUR 5,90" on the next).
TEST_F(DocumentPagesTest, TheFrenchShopsDocumentsKeepEachSignOnTheLineOfItsWord) {
    useDemoConfig();
    const uint32_t frenchShop = 2;
    for (const char* name : {"agb%u", "impressum%u", "deliverycost%u"}) {
        const std::string url = URLDocumentViewController::bundleDocumentURL(name, frenchShop);
        ASSERT_FALSE(url.empty()) << name;
        // Parsing turns entities into characters first, so a no-break space is no longer the plain
        // ' ' that the check below looks for.
        const std::string text = UIWebView::parseHTML(fileText(url)).text;
        // Visits every sign in turn, each search starting one past the last hit. The at > 0 test
        // keeps a sign at the very start from reading before the text. A failure quotes up to 40
        // bytes, beginning at most 30 before the sign.
        for (size_t at = text.find_first_of(":;!?"); at != std::string::npos; at = text.find_first_of(":;!?", at + 1))
            EXPECT_FALSE(at > 0 && (text[at - 1] == ' ' || text[at - 1] == '\n'))
                << url << ": a breakable space before \"" << text[at] << "\" in \""
                << text.substr(at < 30 ? 0 : at - 30, 40) << "\"";
    }
    // The cost line as the page shows it: the method, the no-break space, the colon, the amount.
    const std::string costs = UIWebView::parseHTML(fileText(URLDocumentViewController::bundleDocumentURL("deliverycost%u", frenchShop))).text;
    EXPECT_NE(costs.find("Standard (2 à 3 jours)\u00a0: EUR\u00a05,90"), std::string::npos) << costs;
}

// A shop's document that the bundle lacks, or holds cut off to nothing, is no document (not a blank page); damaged
// contact lists show no contacts. The log names each file.
TEST_F(DocumentPagesTest, BundleFilesMissingEmptyOrDamagedAreNamedInTheLog) {
    testsupport::TempDir bundle;
    // Three kinds of broken file: agb9.html exists but is empty, Contact.plist stops in the middle
    // of an entry, and quorvane.plist is well formed but its list is empty. deliverycost9.html is
    // not created at all. Each stream is closed by the end of its statement, so the content is on
    // disk before anything reads it.
    std::ofstream(bundle / "agb9.html").close();
    std::ofstream(bundle / "Contact.plist") << "<plist version=\"1.0\"><array><dict><key>title</key>";
    std::ofstream(bundle / "quorvane.plist") << "<plist version=\"1.0\"><array/></plist>";
    Bundle::setMainBundlePath(bundle.path());
    // The maker's contact data is remembered once read. Without this call, data from the bundle
    // used before could be returned and the temporary file would never be opened.
    infosections::forgetMakerContactInfo();
    testsupport::LogCapture log;
    EXPECT_EQ(URLDocumentViewController::bundleDocumentURL("agb%u", 9), "");
    EXPECT_EQ(URLDocumentViewController::bundleDocumentURL("deliverycost%u", 9), "");
    EXPECT_TRUE(PlistContactViewController::readEntries().empty());
    EXPECT_TRUE(infosections::makerContactInfo().empty());
    Bundle::setMainBundlePath("");
    // Forgotten a second time so that the empty result from the temporary bundle is not handed to
    // later tests.
    infosections::forgetMakerContactInfo();
    // The absent document is looked for by its bare file name, the three existing files by their
    // full path in the temporary bundle.
    for (const std::string& named : {bundle / "agb9.html", std::string("deliverycost9.html"), bundle / "Contact.plist",
                                     bundle / "quorvane.plist"})
        EXPECT_TRUE(log.contains(named)) << named << ::testing::PrintToString(log.lines());
}

}  // namespace
