/*
 * Presents the mail and the message composer from a screen, ends them, and checks what they kept.
 * Whichever way a composer ends, it tells its delegate the result, and the delegate dismisses it.
 * What was sent is added to a list that belongs to the composer's class, not to one composer, so
 * it outlives both the composer and the test. The mail test also reads the log, to check what is
 * told there and what is left out.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/LogCapture.h"
#include "PictureSupport.h"
#include "UiTestSupport.h"
#include "platform/ui/ComposeFormViewController.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/MFMessageComposeViewController.h"
#include "platform/ui/UIWindow.h"

using namespace platform;

namespace {

// Dismisses the composer it hears from, as a screen does.
struct Presenter : UIViewController, MFMailComposeViewControllerDelegate, MFMessageComposeViewControllerDelegate {
    // Results add up over the composers of one test, so a loop over several of them looks at the
    // last entry.
    std::vector<ComposeResult> results;
    void mailComposeControllerDidFinish(MFMailComposeViewController& c, ComposeResult result) override {
        results.push_back(result);
        // Dismissed without animation, so the presenter has no presented controller left once the
        // call returns. The tests check that without waiting.
        c.dismissViewController(false);
    }
    void messageComposeViewControllerDidFinish(MFMessageComposeViewController& c, ComposeResult result) override {
        results.push_back(result);
        c.dismissViewController(false);
    }
};

class ComposersTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The lists of sent items are static. Without clearing them the counts below would include
        // what an earlier test sent.
        MFMailComposeViewController::clearSentMail();
        MFMessageComposeViewController::clearSentMessages();
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 480));
        window->makeKeyAndVisible();
        window->setRootViewController(presenter);
    }
    // A tap on the bar button of the item, where it shows.
    void tapItem(const std::shared_ptr<UIBarButtonItem>& item) {
        // The button needs its place before it can be tapped, so layout runs first.
        window->layoutIfNeeded();
        auto view = item->view();
        // A failed ASSERT leaves this helper only; the calling test goes on, and its own checks on
        // the result then fail.
        ASSERT_TRUE(view);
        // The tap takes a point in the window, while the button knows its own coordinates. The
        // middle of the converted rectangle is tapped, so the touch takes the same path as a
        // user's.
        CGRect r = view->convertRectToView(view->bounds(), window.get());
        window->tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
};

TEST_F(ComposersTest, MailComposerRecordsWhatTheUserSends) {
    // Failed has no button of its own on the form, so that case hands the result to the composer
    // directly.
    enum class How { SendButton, CancelButton, Failed };
    struct Case {
        How how;
        ComposeResult result;
        // The length of the whole list after the case, not what the case added. The first case
        // sends one mail; the cancelled and the failed one must leave it at 1, so the order of the
        // cases matters.
        size_t sent;
    } cases[] = {
        {How::SendButton, ComposeResult::Sent, 1},
        {How::CancelButton, ComposeResult::Cancelled, 1},
        {How::Failed, ComposeResult::Failed, 1},
    };
    // Captures from before the first composer to the end of the test, so that a second "mail sent"
    // line from any of the three cases would be found.
    testsupport::LogCapture log;
    for (const auto& c : cases) {
        auto mail = MFMailComposeViewController::make();
        mail->setMailComposeDelegate(presenter);
        mail->setSubject("Data sheet");
        mail->setToRecipients({"kim@example.org"});
        mail->setMessageBody("<p>The sheet you asked for.</p>", true);
        mail->addAttachmentData({'%', 'P', 'D', 'F'}, "application/pdf", "sheet.pdf");
        presenter->presentViewController(mail, false);
        ASSERT_EQ(presenter->presentedViewController(), mail);
        // The form takes its title from the subject.
        EXPECT_EQ(mail->form()->navigationItem()->title(), "Data sheet");
        auto item = mail->form()->navigationItem();
        if (c.how == How::SendButton) tapItem(item->rightBarButtonItem());
        else if (c.how == How::CancelButton) tapItem(item->leftBarButtonItem());
        else mail->finishWithResult(ComposeResult::Failed);
        EXPECT_EQ(presenter->results.back(), c.result);
        // The local pointer keeps the composer alive after its dismissal, so its result can still
        // be read.
        EXPECT_EQ(mail->mail().result(), c.result);
        EXPECT_FALSE(presenter->presentedViewController()) << "the delegate dismissed it";
        EXPECT_EQ(MFMailComposeViewController::sentMail().size(), c.sent);
    }
    const auto& sent = MFMailComposeViewController::sentMail().front();
    EXPECT_EQ(sent.subject, "Data sheet");
    EXPECT_EQ(sent.toRecipients, std::vector<std::string>{"kim@example.org"});
    EXPECT_TRUE(sent.bodyIsHTML);
    ASSERT_EQ(sent.attachments.size(), 1u);
    EXPECT_EQ(sent.attachments[0].fileName, "sheet.pdf");
    // The log tells what left, once, without addresses or text.
    std::vector<std::string> lines;
    // Other log lines may be captured as well, so just those about a sent mail are kept.
    for (const auto& line : log.lines())
        if (line.find("mail sent") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u);
    // The 31 bytes are the whole body with its tags: 3 for the opening tag, 24 for the sentence
    // and 4 for the closing tag.
    EXPECT_NE(lines[0].find("mail sent: \"Data sheet\", 1 recipient(s), 1 attachment(s), 31 bytes of text"), std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[0].find("kim@example.org"), std::string::npos);
}

TEST_F(ComposersTest, MessageComposerRecordsWhatTheUserSends) {
    auto text = MFMessageComposeViewController::make();
    text->setMessageComposeDelegate(presenter);
    text->setRecipients({"+49 30 1234567"});
    text->setBody("My list: apples, pears");
    presenter->presentViewController(text, false);
    // The whole list is compared: the form of a message has a line for the recipients and no
    // other.
    EXPECT_EQ(text->form()->lines(), (std::vector<ComposeFormViewController::Line>{{"To:", "+49 30 1234567"}}));
    tapItem(text->form()->navigationItem()->rightBarButtonItem());
    EXPECT_EQ(presenter->results, std::vector<ComposeResult>{ComposeResult::Sent});
    ASSERT_EQ(MFMessageComposeViewController::sentMessages().size(), 1u);
    EXPECT_EQ(MFMessageComposeViewController::sentMessages()[0].body, "My list: apples, pears");
}

TEST_F(ComposersTest, PictureOfTheMailComposer) {
    uitest::usePangoText();
    // No delegate is set, as nothing in this test finishes the mail. It is presented for the
    // picture alone.
    auto mail = MFMailComposeViewController::make();
    mail->setSubject("Data sheet: cordless drill");
    mail->setToRecipients({"kim@example.org", "sam@example.org"});
    mail->setMessageBody("Here is the data sheet of the cordless drill you looked at in the shop.", false);
    mail->addAttachmentData({'%'}, "application/pdf", "drill.pdf");
    presenter->presentViewController(mail, false);
    uitest::writePicture(*window, "mail-composer");
}

}  // namespace
