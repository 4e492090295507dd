#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/StandIns.h"
#include "platform/ui/UINavigationController.h"

namespace platform {

class ComposeFormViewController;
class MFMailComposeViewController;

class MFMailComposeViewControllerDelegate {
public:
    virtual ~MFMailComposeViewControllerDelegate() = default;
    // The user is done; the delegate dismisses the composer.
    virtual void mailComposeControllerDidFinish(MFMailComposeViewController& controller, ComposeResult result) = 0;
};

// The mail composer as a controller to present: what the application fills in is kept in a MailComposer (the
// stand-in) and shown on a compose form under Cancel and Send. Nothing leaves the program: the "user" (a press
// of Send or Cancel, a test, the driver through finishWithResult) decides, a sent mail is recorded in sentMail(),
// and the delegate hears the result. Made with make() (it pushes its form). Main thread only.
class MFMailComposeViewController : public UINavigationController {
public:
    static std::shared_ptr<MFMailComposeViewController> make();
    static bool canSendMail() { return MailComposer::canSendMail(); }

    std::shared_ptr<MFMailComposeViewControllerDelegate> mailComposeDelegate() const { return delegate_.lock(); }
    // Not owned.
    void setMailComposeDelegate(const std::shared_ptr<MFMailComposeViewControllerDelegate>& delegate) {
        delegate_ = delegate;
    }
    void setSubject(std::string subject);
    void setToRecipients(std::vector<std::string> recipients);
    void setCcRecipients(std::vector<std::string> recipients);
    void setBccRecipients(std::vector<std::string> recipients);
    void setMessageBody(std::string body, bool isHTML);
    void addAttachmentData(std::vector<uint8_t> data, std::string mimeType, std::string fileName);
    // What would be sent.
    const MailComposer& mail() const { return mail_; }
    const std::shared_ptr<ComposeFormViewController>& form() const { return form_; }

    // The user's choice. Sent records the mail (Failed and the rest record nothing); then the delegate.
    void finishWithResult(ComposeResult result);

    // Every mail sent through a composer, oldest first (tests read it).
    static const std::vector<MailComposer>& sentMail();
    static void clearSentMail();

private:
    void refresh();
    MailComposer mail_;
    std::weak_ptr<MFMailComposeViewControllerDelegate> delegate_;
    std::shared_ptr<ComposeFormViewController> form_;
};

}  // namespace platform
