#pragma once
#include <memory>
#include <string>
#include <vector>
#include "screens/common/EmailAttachment.h"

// An e-mail as the sharing centre hands it to the mail composer: recipients (to, copy, blind copy), subject, body
// (plain or HTML) and attachments in order. A plain value; the lists start empty. Main thread only.
class EmailMessage {
public:
    void addRecipient(std::string address) { recipients_.push_back(std::move(address)); }
    void addCcRecipient(std::string address) { ccRecipients_.push_back(std::move(address)); }
    void addBccRecipient(std::string address) { bccRecipients_.push_back(std::move(address)); }
    void addAttachment(std::shared_ptr<const EmailAttachment> attachment) {
        if (attachment) attachments_.push_back(std::move(attachment));
    }

    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }
    const std::vector<std::string>& ccRecipients() const { return ccRecipients_; }
    void setCcRecipients(std::vector<std::string> r) { ccRecipients_ = std::move(r); }
    const std::vector<std::string>& bccRecipients() const { return bccRecipients_; }
    void setBccRecipients(std::vector<std::string> r) { bccRecipients_ = std::move(r); }
    const std::string& subject() const { return subject_; }
    void setSubject(std::string subject) { subject_ = std::move(subject); }
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }
    bool isHTMLBody() const { return isHTMLBody_; }
    void setIsHTMLBody(bool html) { isHTMLBody_ = html; }
    const std::vector<std::shared_ptr<const EmailAttachment>>& attachments() const { return attachments_; }

private:
    std::vector<std::string> recipients_, ccRecipients_, bccRecipients_;
    std::string subject_, body_;
    bool isHTMLBody_ = false;
    std::vector<std::shared_ptr<const EmailAttachment>> attachments_;
};
