/*
 * Keeps a text-message draft and a compose form in step: each setter stores its value in message_
 * and refresh writes recipients, body and a fixed title to the form. finishWithResult logs a copy
 * of a sent draft, marks the draft finished and then informs the delegate. The log is one static
 * list shared by all composers.
 */
#include "platform/ui/MFMessageComposeViewController.h"
#include "platform/ui/ComposeFormViewController.h"
#include "platform/ui/UIWords.h"

namespace platform {

namespace {
std::vector<MessageComposer>& sentMessageLog() {
    static std::vector<MessageComposer> log;
    return log;
}
}  // namespace

std::shared_ptr<MFMessageComposeViewController> MFMessageComposeViewController::make() {
    std::shared_ptr<ComposeFormViewController> form;
    auto composer = ComposeFormViewController::makeComposer<MFMessageComposeViewController>(form);
    // refresh does nothing while form_ is null, so the form is stored first.
    composer->form_ = std::move(form);
    composer->refresh();
    composer->setViewControllers({composer->form_});
    return composer;
}

void MFMessageComposeViewController::setRecipients(std::vector<std::string> recipients) {
    message_.recipients = std::move(recipients);
    refresh();
}

void MFMessageComposeViewController::setBody(std::string body) {
    message_.body = std::move(body);
    refresh();
}

void MFMessageComposeViewController::refresh() {
    if (!form_) return;
    form_->setContent({{uiWord("mail_to", "To:"), ComposeFormViewController::joined(message_.recipients)}}, message_.body);
    form_->navigationItem()->setTitle(uiWord("new_message", "New Message"));
}

void MFMessageComposeViewController::finishWithResult(ComposeResult result) {
    // The copy is logged before finish is called, so the entry holds the draft as it stood at that
    // moment.
    if (result == ComposeResult::Sent) sentMessageLog().push_back(message_);
    message_.finish(result);
    // Kept alive while the delegate dismisses it.
    auto self = shared_from_this();
    if (auto d = messageComposeDelegate()) d->messageComposeViewControllerDidFinish(*this, result);
}

const std::vector<MessageComposer>& MFMessageComposeViewController::sentMessages() { return sentMessageLog(); }

void MFMessageComposeViewController::clearSentMessages() { sentMessageLog().clear(); }

}  // namespace platform
