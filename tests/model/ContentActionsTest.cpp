/*
 * Checks what the actions of content pages ask of the application: a screen, a mail, or a web
 * address or call that the user must confirm first. Actions reach the application through one
 * shared host, and the fixture puts a recording host there that carries nothing out. A
 * confirmation is recorded together with its callback, so a test plays the user by calling it
 * later and then looks at the addresses opened. The last test needs no host in place, as it only
 * compares the mail addresses built from lists of recipients.
 */
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include "foundation/ZDRInMemoryBuffer.h"
#include "foundation/ZDRLocalization.h"
#include "model/ContentActionHost.h"
#include "model/RAction.h"
#include "platform/Bundle.h"
#include "platform/ui/UINavigationController.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "ModelFixtureFiles.h"

namespace {
using modelfixtures::fixture;

using platform::Value;

// Records what the actions ask of the application.
class FakeHost : public ContentActionHost {
public:
    // Holds the navigation controller as a shared pointer, so a test can compare it with the one
    // it passed in.
    struct Opened {
        std::string path;
        Value::Dictionary query;
        std::shared_ptr<platform::UINavigationController> navigationController;
    };
    // The answer takes the index of the button: the tests pass 1 to confirm and 0 to cancel.
    struct Confirmation {
        std::string title, cancel, confirm;
        std::function<void(int)> answer;
    };

    void openPath(const std::string& path, const Value::Dictionary& query,
                  const std::shared_ptr<platform::UINavigationController>& navigationController) override {
        opened.push_back({path, query, navigationController});
    }
    // Returns without calling the answer. The action is left waiting as with a real alert, and a
    // test can check that nothing was opened before the user decided.
    void confirm(const std::string& title, const std::string& cancelTitle, const std::string& confirmTitle,
                 std::function<void(int)> answer) override {
        confirmations.push_back({title, cancelTitle, confirmTitle, std::move(answer)});
    }
    // Reports success without opening anything and keeps the address as the action passed it,
    // after any prefix or escaping was added.
    bool openURL(const std::string& url) override {
        urls.push_back(url);
        return true;
    }
    void sendEmail(const std::vector<std::string>& recipients) override { mails.push_back(recipients); }

    // Each kind of request has its own list, so the order within a kind can be checked, but not
    // the order between kinds.
    std::vector<Opened> opened;
    std::vector<Confirmation> confirmations;
    std::vector<std::string> urls;
    std::vector<std::vector<std::string>> mails;
};

class ContentActionsTest : public ::testing::Test {
protected:
    // Puts in place both process-wide objects that the actions use: the texts of the questions and
    // the host that receives the requests.
    void SetUp() override {
        std::filesystem::create_directories(bundle_.path() + "/en.lproj");
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before the bundle is handed over. The "%@" in a text is where the address or
        // number appears.
        std::ofstream(bundle_.path() + "/en.lproj/Localizable.strings")
            << "\"call_confirm\" = \"Call %@?\";\n\"open_confirm\" = \"Open %@?\";\n\"no\" = \"No\";\n\"yes\" = \"Yes\";\n";
        ZDRLocalization::sharedLocalization().setBundle(std::make_shared<platform::Bundle>(bundle_.path()));
        ContentActionHost::setShared(host_);
    }
    // Both objects outlive a test, so they are taken back here. This runs before the members are
    // destroyed, so the bundle is no longer set when its directory goes.
    void TearDown() override {
        ContentActionHost::setShared(nullptr);
        ZDRLocalization::sharedLocalization().setBundle(nullptr);
    }

    testsupport::TempDir bundle_{"content-actions"};
    // The fixture keeps its own reference, so the recorded lists can still be read after a test
    // has taken the host out of use.
    std::shared_ptr<FakeHost> host_ = std::make_shared<FakeHost>();
};

// Every action of the synced page, selected with the article of the screen: the screen, mail or confirmation
// that each kind leads to.
TEST_F(ContentActionsTest, EveryActionKindOfASyncedPageIsCarriedOut) {
    auto bytes = fixture("content_page_cells.bin");
    // The span does not own the bytes, so the vector must stay alive while the page is read from
    // it.
    ZDRInMemoryBuffer buffer{std::span<const uint8_t>(bytes)};
    // The factory can return different kinds of page. The cast gives null for any other kind, and
    // the assertion below then stops the test before the page is used.
    auto page = std::dynamic_pointer_cast<const RCellPage>(RPageFactory::createPageFromReader(buffer));
    ASSERT_TRUE(page);
    // Triggers in page order, which fixes the indices used below. A cell may have no action and is
    // then passed over. The 17 is the selected article and comes back as articleId in some of the
    // queries.
    for (const auto& group : page->cellGroups())
        for (const auto& cell : group->cells())
            if (cell->action()) cell->action()->trigger(17u);

    std::vector<std::string> paths;
    for (const auto& o : host_->opened) paths.push_back(o.path);
    EXPECT_EQ(paths, (std::vector<std::string>{"catalog/articlepage/name", "documents",
                                               "catalog/article/detail/information", "info/location/coordinates",
                                               "catalog/article/detail/page", "catalog/article/detail/5"}));
    const auto& list = host_->opened[0].query;
    // The query carries the action itself as an object, so it must be cast back before its title
    // and ids can be read.
    auto articles = std::dynamic_pointer_cast<RArticlesAction>(list.at("articlesAction").object());
    ASSERT_TRUE(articles);
    EXPECT_EQ(articles->title(), "Drills");
    EXPECT_EQ(articles->articlesIdentifiers(), (std::vector<uint32_t>{17, 18}));
    EXPECT_TRUE(list.at("preventHierarchyRebuild").toBool());

    const auto& documents = host_->opened[1].query;
    ASSERT_EQ(documents.at("documentsActionItems").size(), 2u);
    auto item = std::dynamic_pointer_cast<RDocumentsActionItem>(documents.at("documentsActionItems").at(1).object());
    ASSERT_TRUE(item);
    EXPECT_EQ(item->name(), "32");
    EXPECT_EQ(documents.at("articleId").toInt(), 17);

    const auto& information = host_->opened[2].query;
    EXPECT_EQ(information.at("informationIdentifier").toInt(), 9);
    EXPECT_TRUE(information.at("htmlPagesFullScreen").toBool());

    const Value& location = host_->opened[3].query.at("location");
    EXPECT_DOUBLE_EQ(location["latitude"].toDouble(), 47.37);
    EXPECT_DOUBLE_EQ(location["longitude"].toDouble(), 8.54);
    EXPECT_DOUBLE_EQ(location["latitudeDelta"].toDouble(), 0.004385);
    EXPECT_DOUBLE_EQ(location["longitudeDelta"].toDouble(), 0.004705);

    const auto& pageQuery = host_->opened[4].query;
    EXPECT_TRUE(std::dynamic_pointer_cast<RTextPage>(pageQuery.at("page").object()));
    EXPECT_EQ(pageQuery.at("articleId").toInt(), 17);
    EXPECT_TRUE(pageQuery.at("htmlPagesFullScreen").toBool());

    ASSERT_EQ(host_->mails.size(), 1u);
    EXPECT_EQ(host_->mails[0], std::vector<std::string>{"shop@example.com"});
    // The web address and the number are asked first; nothing is opened before an answer.
    ASSERT_EQ(host_->confirmations.size(), 2u);
    EXPECT_EQ(host_->confirmations[0].title, "Open www.example.com/a b?");
    EXPECT_EQ(host_->confirmations[1].title, "Call +41 44 000 00 00?");
    EXPECT_EQ(host_->confirmations[1].cancel, "No");
    EXPECT_EQ(host_->confirmations[1].confirm, "Yes");
    EXPECT_TRUE(host_->urls.empty());
    host_->confirmations[0].answer(1);
    host_->confirmations[1].answer(1);
    // In the number the plus sign stays and each space becomes "%20".
    EXPECT_EQ(host_->urls, (std::vector<std::string>{"http://www.example.com/a%20b", "tel://+41%2044%20000%2000%2000"}));
}

TEST_F(ContentActionsTest, ScreensGoOntoAGivenNavigationControllerAndEdgeCases) {
    auto navigation = std::make_shared<platform::UINavigationController>();
    auto none = std::make_shared<RArticlesAction>("None", std::vector<uint32_t>{});
    // No article is selected here, and an empty list of articles still opens its screen. The
    // controller must arrive as the same object.
    none->trigger(std::nullopt, navigation);
    auto page = std::make_shared<RPageAction>(nullptr);
    page->trigger(std::nullopt);
    // A default geolocation has latitude 0 and counts as a place, so its map opens; only an absent
    // location, as in the next trigger, opens nothing.
    auto zero = std::make_shared<RMapAction>(RGeolocation());
    zero->trigger(1u);
    std::make_shared<RMapAction>(std::nullopt)->trigger(1u);  // no place: nothing
    std::make_shared<REMailAction>("")->trigger(1u);
    // Five triggers lead to three screens: the map without a place asks for nothing, and the mail
    // is recorded in its own list.
    ASSERT_EQ(host_->opened.size(), 3u);
    EXPECT_EQ(host_->opened[0].path, "catalog/articlepage/name");
    EXPECT_EQ(host_->opened[0].navigationController, navigation);
    EXPECT_EQ(host_->opened[1].query.count("page"), 0u);  // no page: none passed
    EXPECT_EQ(host_->opened[1].query.count("articleId"), 0u);
    EXPECT_EQ(host_->opened[2].query.at("location")["latitude"].toDouble(), 0.0);
    EXPECT_EQ(host_->mails, (std::vector<std::vector<std::string>>{{}}));  // the composer without recipient
}

// One address or number with the user's answer and what must follow from it. The flag telephone
// chooses the kind of action, and button is the answer given if a question comes.
struct AddressCase {
    const char* name;
    bool telephone;
    std::string text;
    int button;
    // Empty when nothing may be opened. This is kept apart from asked, because a cancelled or
    // empty address is asked about and still opens nothing.
    std::optional<std::string> opened;
    bool asked;
};

// Only http, https, tel and mailto addresses are opened; what is valid is opened as it is; other schemes are
// refused before the user is asked, with a log line.
TEST_F(ContentActionsTest, CallsAndWebAddressesOpenOnlySafeSchemes) {
    std::vector<AddressCase> cases{
        {"no scheme gets http", false, "www.example.com/a b", 1, "http://www.example.com/a%20b", true},
        {"valid address kept", false, "https://example.com/x?q=%41&r=1#top", 1, "https://example.com/x?q=%41&r=1#top", true},
        {"lone percent escaped", false, "http://example.com/100%", 1, "http://example.com/100%25", true},
        {"mailto kept", false, "mailto:x", 1, "mailto:x", true},
        {"tel kept in a web action", false, "tel:1", 1, "tel:1", true},
        {"scheme in capitals", false, "HTTPS://Example.com", 1, "HTTPS://Example.com", true},
        {"host with port", false, "localhost:8080/shop", 1, "http://localhost:8080/shop", true},
        {"non-ASCII escaped", false, "\xC3\xBC" "ber.example/\xC3\xA4", 1, "http://%C3%BCber.example/%C3%A4", true},
        {"cancelled", false, "https://example.com", 0, std::nullopt, true},
        {"empty address", false, "", 1, std::nullopt, true},
        {"file refused", false, "file:///etc/passwd", 1, std::nullopt, false},
        {"script refused", false, "javascript:alert(1)", 1, std::nullopt, false},
        {"other program refused", false, "otherapp://do/it", 1, std::nullopt, false},
        {"number gets tel", true, "+41 44 000 00 00", 1, "tel://+41%2044%20000%2000%2000", true},
        {"tel kept", true, "tel:1", 1, "tel:1", true},
        {"number with scheme kept", true, "tel://0800123", 1, "tel://0800123", true},
        {"number cancelled", true, "0800 123", 0, std::nullopt, true},
        {"sms refused", true, "sms:123", 1, std::nullopt, false},
        {"file refused for calls", true, "file://x", 1, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // The host is shared by all cases, so its lists are emptied to keep index 0 for the
        // current one.
        host_->confirmations.clear();
        host_->urls.clear();
        // Created anew for each case, so a refusal logged by an earlier case cannot satisfy this
        // one.
        testsupport::LogCapture log;
        std::shared_ptr<RAction> action;
        if (c.telephone) action = std::make_shared<RTelephoneAction>(c.text);
        else action = std::make_shared<RURLAction>(c.text);
        action->trigger(3u);
        action.reset();  // the alert keeps the action alive
        // Must stop the test on a mismatch, since the next line reads the first confirmation. With
        // a refused scheme there is none.
        ASSERT_EQ(host_->confirmations.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) host_->confirmations[0].answer(c.button);
        if (c.opened) EXPECT_EQ(host_->urls, std::vector<std::string>{*c.opened}) << c.name;
        else EXPECT_TRUE(host_->urls.empty()) << c.name;
        // Ties the log line to the refusal in both directions: a refused address must log it, and
        // a cancelled or empty one must not.
        EXPECT_EQ(log.contains("refused"), !c.asked) << c.name;
    }
}

TEST_F(ContentActionsTest, TheDefaultHostOpensNothing) {
    // With no host set, the actions fall to a default one that answers questions with cancel and
    // logs what it cannot show.
    ContentActionHost::setShared(nullptr);
    testsupport::LogCapture log;
    auto url = std::make_shared<RURLAction>("https://example.com");
    url->trigger(1u);  // answered with cancel: nothing opened
    std::make_shared<RInformationAction>(4)->trigger(1u);
    EXPECT_TRUE(log.contains("without an application host"));
    // The recording host is still alive through the fixture, so its empty list shows that no
    // request went to it.
    EXPECT_TRUE(host_->opened.empty());
}

}  // namespace

// Until the sharing centre's composer exists, the application opens a "mailto:" address; no address can add a
// header or a recipient of its own.
TEST(ContentActionMail, MailtoAddressesOfTheRecipients) {
    // A comma between two recipients separates them and stays, while a comma inside one recipient
    // becomes "%2C", so one list entry remains one recipient. In the same way "?", "=" and "&"
    // become "%3F", "%3D" and "%26" and cannot begin or extend the header part of the address. The
    // characters "@", ".", "+", "_" and "~" stay as they are. An empty list gives the bare
    // "mailto:".
    struct Case {
        std::vector<std::string> recipients;
        const char* url;
    } cases[] = {
        {{"shop@example.com"}, "mailto:shop@example.com"},
        {{"a.b+c@example.com", "d_e~f@example.org"}, "mailto:a.b+c@example.com,d_e~f@example.org"},
        {{}, "mailto:"},
        {{"x@example.com?bcc=evil@example.com"}, "mailto:x@example.com%3Fbcc%3Devil@example.com"},
        {{"x@example.com,y@example.com"}, "mailto:x@example.com%2Cy@example.com"},
        {{"J\u00f6rg <j@example.com>&"}, "mailto:J%C3%B6rg%20%3Cj@example.com%3E%26"},
    };
    // The expected address also serves as the label of a failed case.
    for (const auto& c : cases) EXPECT_EQ(ContentActionHost::mailtoURL(c.recipients), c.url) << c.url;
}
