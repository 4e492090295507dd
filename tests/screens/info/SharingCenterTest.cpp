// The sharing centre: filling the templates in one pass, the messages the default composer makes of a list of
// one and of several articles over the synced demo catalogue, and what the centre does with a message (the
// recorded mail, the alerts for no network, no mail account and a failed send), and a data sheet's mail, made only
// with the whole file ("data-sheet-unreadable-*.png" in the build's pictures/screens folder).
#include <filesystem>
#include <fstream>
#include "foundation/ZDRLocalization.h"
#include "model/ArticlePosition.h"
#include "model/RArticle.h"
#include "model/ShoppingList.h"
#include "platform/NetworkReachability.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UINavigationController.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ReadablePicture.h"
#include "screens/common/SocialMessageComposerDefault.h"
#include "screens/common/SocialSharingCenter.h"
#include "support/TempDir.h"

using namespace platform;

namespace {

TEST(SharingTemplateTest, KeysAreReplacedInOnePass) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"{{article.name}}", "Drill {{article.number}}"},  // a name that holds a key stays as it is
        {"{{article.number}}", "4711"},
        {"{{articleDetail.articleURL}}", ""},  // an absent value: the empty text
    };
    struct Case {
        const char* name;
        std::string text, filled;
    } cases[] = {
        {"no key", "Hello", "Hello"},
        {"a key twice", "{{article.number}}/{{article.number}}", "4711/4711"},
        {"a value holding a key", "{{article.name}}!", "Drill {{article.number}}!"},
        {"an absent value", "see {{articleDetail.articleURL}}.", "see ."},
        {"a key cut short", "{{article.numb", "{{article.numb"},
        {"keys side by side", "{{article.number}}{{article.name}}", "4711Drill {{article.number}}"},
    };
    for (const auto& c : cases) EXPECT_EQ(SocialMessageComposerDefault::fillTemplate(c.text, values), c.filled) << c.name;
}

// A line whose article a sync took out of the catalogue keeps its line, with its quantity and what became of the
// article, so that the mail does not pass for the whole list.
TEST(SharingTemplateTest, APositionWhoseArticleIsMissingSaysSo) {
    ShoppingList list(std::string("Mixed"));
    list.updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(1, 2));
    list.updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(2, 1));
    RArticle::Fields drill;
    drill.name = "Drill";
    std::map<uint32_t, std::shared_ptr<RArticle>> articles{{1, std::make_shared<RArticle>(drill)}};  // 2 is missing
    SocialMessageComposerDefault composer;
    const std::string lines = "2 x Drill\n1 x " + ZDRLocalizedString("article_gone_from_catalogue") + "\n";
    EXPECT_EQ(composer.descriptionForPositionList(list, articles, false), lines);
    EXPECT_EQ(composer.descriptionForPositionList(list, articles, true), lines);
    EXPECT_EQ(composer.descriptionForPositionList(ShoppingList(std::string("Empty")), articles, true), "");
}

// A data sheet's mail is made only with the whole file: one that is gone or is a folder makes no mail, where a
// mail without it would claim an attachment it lacks.
TEST(SharingDataSheetComposerTest, AMailCarriesTheWholeDataSheetOrIsNotMade) {
    testsupport::TempDir folder("sharing-data-sheet");
    const std::string sheet = folder / "Drill.pdf";
    std::ofstream(sheet, std::ios::binary) << "%PDF-1.4 drill";
    std::filesystem::create_directory(folder / "Folder.pdf");
    RArticle::Fields drill;
    drill.name = "Drill";
    auto article = std::make_shared<RArticle>(drill);
    SocialMessageComposerDefault composer;
    for (const char* unreadable : {"Gone.pdf", "Folder.pdf"})
        EXPECT_FALSE(composer.composeEmailWithPdf(folder / unreadable, article).has_value()) << unreadable;
    auto message = composer.composeEmailWithPdf(sheet, article);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(message->subject(), "Drill");
    ASSERT_EQ(message->attachments().size(), 1u);
    EXPECT_EQ(message->attachments()[0]->filename(), "Drill.pdf");
    const std::string bytes(message->attachments()[0]->payload().begin(), message->attachments()[0]->payload().end());
    EXPECT_EQ(bytes, "%PDF-1.4 drill");
}

class SharingCenterTest : public screenstest::DemoCatalogueFixture {
protected:
    void SetUp() override {
        DemoCatalogueFixture::SetUp();
        MFMailComposeViewController::clearSentMail();
        UIAlertBase::clearHistory();
    }
    void TearDown() override {
        MailComposer::setCanSendMail(true);
        NetworkReachability::setNetworkUp(true);
        UIAlertBase::dismissAllSilently();
        DemoCatalogueFixture::TearDown();
    }
    std::shared_ptr<SocialSharingCenter> center() {
        auto made = std::dynamic_pointer_cast<SocialSharingCenter>(delegate->screenServices().parts()->socialSharingCenter());
        // The topmost screen of the running application.
        presenter = delegate->window()->rootViewController();
        while (presenter->presentedViewController()) presenter = presenter->presentedViewController();
        if (made) made->setPresenterSource([this] { return std::static_pointer_cast<UIViewController>(presenter); });
        return made;
    }
    std::shared_ptr<MFMailComposeViewController> presentedMail() {
        return std::dynamic_pointer_cast<MFMailComposeViewController>(presenter->presentedViewController());
    }
    std::vector<std::string> alertTitles() {
        std::vector<std::string> titles;
        for (const auto& record : UIAlertBase::history()) titles.push_back(record.title + " / " + record.message);
        return titles;
    }
    std::shared_ptr<UIViewController> presenter;
};

TEST_F(SharingCenterTest, AListOfOneAndOfSeveralArticlesIsSentAsItsLines) {
    launchSynced();
    auto sharing = center();
    ASSERT_NE(sharing, nullptr);
    EXPECT_EQ(sharing->messageComposer()->className(), "SocialMessageComposerDefault");
    std::shared_ptr<AggregateArticle> first;
    std::shared_ptr<RArticle> record, second;
    {
        // The test's own reads of the records it expects.
        platform::threadcheck::MainThreadWaitAllowance expected("SharingCenterTest records");
        first = firstArticle();
        ASSERT_NE(first, nullptr);
        record = delegate->ra()->loadArticleSynchronous(first->articleId());
        // A second article of the catalogue.
        second = delegate->ra()->loadArticleSynchronous(first->articleId() + 1);
    }
    ASSERT_NE(record, nullptr);
    ASSERT_NE(second, nullptr);
    const auto secondId = first->articleId() + 1;

    struct Case {
        const char* name;
        std::vector<std::pair<uint32_t, uint32_t>> positions;  // article id, quantity
        std::string lines;
    } cases[] = {
        {"one article", {{first->articleId(), 2}}, "2 x " + record->name() + "\n"},
        {"several articles",
         {{first->articleId(), 2}, {secondId, 1}},
         "2 x " + record->name() + "\n1 x " + second->name() + "\n"},
        {"an article the catalogue no longer holds",
         {{first->articleId(), 2}, {990001, 3}},
         "2 x " + record->name() + "\n3 x Artikel nicht mehr im Sortiment\n"},
    };
    auto listOf = [](const Case& c) {
        auto list = std::make_shared<ShoppingList>(std::string("Garden"));
        for (auto [id, quantity] : c.positions) list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(id, quantity));
        return list;
    };
    const std::string head = "Hallo,\n\ndiese Artikel habe ich ausgewählt:\n\n";
    for (const auto& c : cases) {
        const SocialMessageComposer::Articles articles{{first->articleId(), record}, {secondId, second}};
        auto message = sharing->messageComposer()->composeEmailRecommendationForPositionList(*listOf(c), articles);
        EXPECT_EQ(message.subject(), "Meine Einkaufsliste") << c.name;
        EXPECT_EQ(message.body(), head + c.lines + "\nViele Grüße") << c.name;
        EXPECT_FALSE(message.isHTMLBody()) << c.name;
        EXPECT_TRUE(message.recipients().empty()) << c.name;
    }
    // Sent through the centre: the articles load off the main thread, the composer shows the message on a later
    // turn, the user sends it, and the stand-in records it.
    sharing->sendEmailRecommendationForPositionList(listOf(cases[1]));
    EXPECT_EQ(presentedMail(), nullptr);
    ASSERT_TRUE(RunLoop::runUntil([&] { return presentedMail() != nullptr; }, std::chrono::seconds(5)));
    auto mail = presentedMail();
    mail->finishWithResult(ComposeResult::Sent);
    EXPECT_TRUE(RunLoop::runUntil([&] { return !presenter->presentedViewController(); }, std::chrono::seconds(5)));
    ASSERT_EQ(MFMailComposeViewController::sentMail().size(), 1u);
    EXPECT_EQ(MFMailComposeViewController::sentMail()[0].body, head + cases[1].lines + "\nViele Grüße");
    EXPECT_EQ(MFMailComposeViewController::sentMail()[0].subject, "Meine Einkaufsliste");
    EXPECT_TRUE(alertTitles().empty());
}

TEST_F(SharingCenterTest, WithoutNetworkMailOrSuccessTheUserIsTold) {
    launchSynced();
    auto sharing = center();
    ASSERT_NE(sharing, nullptr);
    auto list = std::make_shared<ShoppingList>(std::string("Empty"));

    // No network: an alert, nothing composed; a message of its own is sent all the same (no check there).
    NetworkReachability::setNetworkUp(false);
    sharing->sendEmailRecommendationForPositionList(list);
    sharing->sendEmailToAddress("shop@example.com");
    EXPECT_EQ(presentedMail(), nullptr);
    EmailMessage own;
    own.addCcRecipient("copy@example.com");
    EXPECT_TRUE(own.recipients().empty());
    sharing->sendEmailMessage(&own);
    auto mail = presentedMail();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(mail->mail().ccRecipients, std::vector<std::string>{"copy@example.com"});
    // A failed send: the alert, and the composer goes.
    mail->finishWithResult(ComposeResult::Failed);
    EXPECT_TRUE(RunLoop::runUntil([&] { return !presenter->presentedViewController(); }, std::chrono::seconds(5)));
    NetworkReachability::setNetworkUp(true);

    // No mail account: the alert instead of the composer.
    MailComposer::setCanSendMail(false);
    sharing->sendEmailToAddress("shop@example.com");
    EXPECT_EQ(presentedMail(), nullptr);

    EXPECT_EQ(alertTitles(), (std::vector<std::string>{
                                 "Fehler / Keine Netzwerkverbindung. Bitte versuchen Sie es später erneut.",
                                 "Fehler / Keine Netzwerkverbindung. Bitte versuchen Sie es später erneut.",
                                 "E-Mail / Die E-Mail konnte nicht gesendet werden.", "Es ist kein E-Mail-Konto eingerichtet. / "}));
    EXPECT_TRUE(MFMailComposeViewController::sentMail().empty());
}

// A data sheet whose file is gone by the time its mail is made (its article is loaded first): an alert says so on
// both devices and no mail is made; a readable one is attached as it is.
class SharingDataSheetTest : public SharingCenterTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        SharingCenterTest::SetUp();
        screenstest::useFontMetrics();
        if (std::string(GetParam()) == "tablet") {
            DeviceProfile::setCurrent(DeviceProfile::tablet());
            UIScreen::mainScreen()->reset();
        }
    }
};

TEST_P(SharingDataSheetTest, AnUnreadableDataSheetIsNotMailedAndTheUserIsTold) {
    launchSynced();
    auto sharing = center();
    ASSERT_NE(sharing, nullptr);
    auto drill = firstArticle();
    ASSERT_NE(drill, nullptr);
    testsupport::TempDir folder("sharing-data-sheet");

    sharing->sendPdfWithEmail(folder / "Gone.pdf", drill->articleId());
    ASSERT_TRUE(RunLoop::runUntil([] { return !UIAlertBase::history().empty(); }, std::chrono::seconds(5)));
    RunLoop::main()->runPending();
    EXPECT_EQ(presentedMail(), nullptr);
    EXPECT_EQ(alertTitles(), std::vector<std::string>{
                                 "Fehler / Das Datenblatt konnte nicht gelesen werden, daher wurde keine E-Mail erstellt. "
                                 "Bitte öffnen Sie es erneut aus der Liste und senden Sie es von dort."});
    const std::string picture = std::string("data-sheet-unreadable-") + GetParam() + ".png";
    ASSERT_TRUE(UIAlertBase::snapshotWithShownAlerts(*delegate->window())->writePNG(screenstest::pictureDir() + "/" + picture));
    screenstest::expectReadable(*delegate->window(), picture);
    UIAlertBase::dismissAllSilently();

    const std::string sheet = folder / "Drill.pdf";
    std::ofstream(sheet, std::ios::binary) << "%PDF-1.4 drill";
    sharing->sendPdfWithEmail(sheet, drill->articleId());
    ASSERT_TRUE(RunLoop::runUntil([&] { return presentedMail() != nullptr; }, std::chrono::seconds(5)));
    ASSERT_EQ(presentedMail()->mail().attachments.size(), 1u);
    EXPECT_EQ(presentedMail()->mail().attachments[0].fileName, "Drill.pdf");
    EXPECT_EQ(presentedMail()->mail().attachments[0].data.size(), std::string("%PDF-1.4 drill").size());
    EXPECT_EQ(UIAlertBase::history().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Devices, SharingDataSheetTest, ::testing::Values("phone", "tablet"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
