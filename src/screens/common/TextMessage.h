#pragma once
#include <string>
#include <vector>

// A text message as the sharing centre hands it to the message composer: recipients and body. A plain value.
class TextMessage {
public:
    void addRecipient(std::string number) { recipients_.push_back(std::move(number)); }
    const std::vector<std::string>& recipients() const { return recipients_; }
    void setRecipients(std::vector<std::string> r) { recipients_ = std::move(r); }
    const std::string& body() const { return body_; }
    void setBody(std::string body) { body_ = std::move(body); }

private:
    std::vector<std::string> recipients_;
    std::string body_;
};
