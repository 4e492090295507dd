#pragma once
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/StandIns.h"
#include "platform/ui/UINavigationController.h"

namespace platform {

class ComposeFormViewController;
class MFMessageComposeViewController;

class MFMessageComposeViewControllerDelegate {
public:
    virtual ~MFMessageComposeViewControllerDelegate() = default;
    // The user is done; the delegate dismisses the composer.
    virtual void messageComposeViewControllerDidFinish(MFMessageComposeViewController& controller,
                                                       ComposeResult result) = 0;
};

// The text-message composer as a controller to present: recipients and body are kept in a MessageComposer (the
// stand-in) and shown on a compose form under Cancel and Send. Nothing leaves the program: the "user" (a press
// of Send or Cancel, a test, the driver through finishWithResult) decides, a sent message is recorded in
// sentMessages(), and the delegate hears the result. Made with make() (it pushes its form). Main thread only.
class MFMessageComposeViewController : public UINavigationController {
public:
    static std::shared_ptr<MFMessageComposeViewController> make();
    static bool canSendText() { return MessageComposer::canSendText(); }

    std::shared_ptr<MFMessageComposeViewControllerDelegate> messageComposeDelegate() const { return delegate_.lock(); }
    // Not owned.
    void setMessageComposeDelegate(const std::shared_ptr<MFMessageComposeViewControllerDelegate>& delegate) {
        delegate_ = delegate;
    }
    void setRecipients(std::vector<std::string> recipients);
    void setBody(std::string body);
    // What would be sent.
    const MessageComposer& message() const { return message_; }
    const std::shared_ptr<ComposeFormViewController>& form() const { return form_; }

    // The user's choice. Sent records the mail (Failed and the rest record nothing); then the delegate.
    void finishWithResult(ComposeResult result);

    // Every message sent through a composer, oldest first (tests read it).
    static const std::vector<MessageComposer>& sentMessages();
    static void clearSentMessages();

private:
    void refresh();
    MessageComposer message_;
    std::weak_ptr<MFMessageComposeViewControllerDelegate> delegate_;
    std::shared_ptr<ComposeFormViewController> form_;
};

}  // namespace platform
