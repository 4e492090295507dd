/*
 * Builds a navigation controller around a compose form and mirrors a mail draft onto it. Each
 * setter changes mail_ and then calls refresh, which rebuilds the form's lines and title from the
 * whole draft, so the two stay in step. finishWithResult ends the draft: a sent one is copied into
 * a log shared by all composers in the process, and then the delegate is told. The log keeps
 * growing until clearSentMail empties it.
 */
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/Log.h"
#include "platform/ui/ComposeFormViewController.h"
#include "platform/ui/UIWords.h"

namespace platform {

namespace {
std::vector<MailComposer>& sentMailLog() {
    // A function-local static is built on the first call, so the log does not depend on the
    // initialisation order of other statics.
    static std::vector<MailComposer> log;
    return log;
}
}  // namespace

std::shared_ptr<MFMailComposeViewController> MFMailComposeViewController::make() {
    std::shared_ptr<ComposeFormViewController> form;
    auto composer = ComposeFormViewController::makeComposer<MFMailComposeViewController>(form);
    // form_ has to be set before refresh, which returns early without it; the form would otherwise
    // start with no lines and no title.
    composer->form_ = std::move(form);
    composer->refresh();
    composer->setViewControllers({composer->form_});
    return composer;
}

void MFMailComposeViewController::setSubject(std::string subject) {
    mail_.subject = std::move(subject);
    refresh();
}

void MFMailComposeViewController::setToRecipients(std::vector<std::string> recipients) {
    mail_.toRecipients = std::move(recipients);
    refresh();
}

void MFMailComposeViewController::setCcRecipients(std::vector<std::string> recipients) {
    mail_.ccRecipients = std::move(recipients);
    refresh();
}

void MFMailComposeViewController::setBccRecipients(std::vector<std::string> recipients) {
    mail_.bccRecipients = std::move(recipients);
    refresh();
}

void MFMailComposeViewController::setMessageBody(std::string body, bool isHTML) {
    mail_.body = std::move(body);
    mail_.bodyIsHTML = isHTML;
    refresh();
}

void MFMailComposeViewController::addAttachmentData(std::vector<uint8_t> data, std::string mimeType,
                                                    std::string fileName) {
    mail_.addAttachment(std::move(data), std::move(mimeType), std::move(fileName));
    refresh();
}

void MFMailComposeViewController::refresh() {
    if (!form_) return;
    std::vector<ComposeFormViewController::Line> lines{{uiWord("mail_to", "To:"), ComposeFormViewController::joined(mail_.toRecipients)}};
    // One line serves both lists. The slash marks where the Bcc part begins: Cc "a" with Bcc "b"
    // reads "a / b", while Cc alone reads "a".
    if (!mail_.ccRecipients.empty() || !mail_.bccRecipients.empty())
        lines.push_back({uiWord("mail_cc_bcc", "Cc/Bcc:"), ComposeFormViewController::joined(mail_.ccRecipients) + (mail_.bccRecipients.empty() ? "" : " / ") +
                                        ComposeFormViewController::joined(mail_.bccRecipients)});
    lines.push_back({uiWord("mail_subject", "Subject:"), mail_.subject});
    std::vector<std::string> names;
    for (const auto& a : mail_.attachments) names.push_back(a.fileName);
    if (!names.empty()) lines.push_back({uiWord("mail_attached", "Attached:"), ComposeFormViewController::joined(names)});
    form_->setContent(std::move(lines), mail_.body);
    form_->navigationItem()->setTitle(mail_.subject.empty() ? uiWord("new_message", "New Message") : mail_.subject);
}

void MFMailComposeViewController::finishWithResult(ComposeResult result) {
    if (result == ComposeResult::Sent) {
        // push_back stores a copy, so later changes to this composer's draft do not alter the
        // logged mail.
        sentMailLog().push_back(mail_);
        // So that a driven run can tell what left: the subject and the counts, never the addresses or the body.
        log::write(LogLevel::Info, "mail sent: \"" + mail_.subject + "\", " + std::to_string(mail_.toRecipients.size()) +
                                       " recipient(s), " + std::to_string(mail_.attachments.size()) + " attachment(s), " +
                                       std::to_string(mail_.body.size()) + " bytes of text");
    }
    mail_.finish(result);
    // Kept alive while the delegate dismisses it.
    auto self = shared_from_this();
    // The delegate is held weakly; d keeps it alive for the length of the call, and nothing is
    // reported if it has already gone.
    if (auto d = mailComposeDelegate()) d->mailComposeControllerDidFinish(*this, result);
}

// The reference is to the live log, so its contents change with the next sent mail and vanish with
// clearSentMail.
const std::vector<MailComposer>& MFMailComposeViewController::sentMail() { return sentMailLog(); }

void MFMailComposeViewController::clearSentMail() { sentMailLog().clear(); }

}  // namespace platform
