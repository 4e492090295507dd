#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A file to attach to an e-mail: its name, MIME type and bytes. Immutable; shared by the messages that list it.
class EmailAttachment {
public:
    EmailAttachment(std::string filename, std::string mimeType, std::vector<uint8_t> payload)
        : filename_(std::move(filename)), mimeType_(std::move(mimeType)), payload_(std::move(payload)) {}
    static std::shared_ptr<const EmailAttachment> attachmentWithFilename(std::string filename, std::string mimeType,
                                                                         std::vector<uint8_t> payload) {
        return std::make_shared<const EmailAttachment>(std::move(filename), std::move(mimeType), std::move(payload));
    }

    const std::string& filename() const { return filename_; }
    const std::string& mimeType() const { return mimeType_; }
    const std::vector<uint8_t>& payload() const { return payload_; }

private:
    std::string filename_;
    std::string mimeType_;
    std::vector<uint8_t> payload_;
};
