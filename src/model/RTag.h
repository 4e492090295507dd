#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "foundation/ZDRSerializable.h"
#include "platform/Object.h"

class ZDRReader;
class ZDRWriter;
class RTag;
using RTagPtr = std::shared_ptr<const RTag>;

// Rich text of content pages, synced as a small tree of typed tags (a type byte, then the body) rather than
// as HTML text. Each tag turns itself back into an HTML fragment with toString. Tags are built on the thread
// that decodes the enclosing record and never change afterwards, so any thread may read them.
//
// Character data is the one place where synced text goes into markup. The server sends it "in HTML form",
// entities included; it is put into the fragment with every "<" and ">" escaped and every "&" that does not
// start a character reference escaped, so valid text (entities included) comes out exactly as sent and
// anything else cannot open an element, a script or a comment.
class RTag : public platform::Object, public ZDRSerializable {
public:
    // The type bytes of the record layout.
    enum Type : uint8_t {
        kBody = 0, kH1 = 1, kH2 = 2, kLi = 3, kP = 4, kPCData = 5, kStrong = 6, kSub = 7, kSup = 8, kUl = 9, kBr = 10,
    };

    virtual uint8_t tagType() const = 0;
    // The tag's HTML fragment, written into one buffer for the whole tree (appendTo), so that deep nesting costs
    // the text's length once rather than once per level.
    std::string toString() const;
    virtual void appendTo(std::string& out) const { (void)out; }
    // About the length of the fragment (exact but for escapes), so that the buffer is made once.
    virtual size_t sizeHint() const { return 0; }
    // For logging.
    virtual std::string description() const;
    // The body after the type byte; RTagFactory::writeTag writes the type byte too.
    void writeToWriter(ZDRWriter& writer) const override = 0;
};

// Marker bases, as the server groups its tags.
class RFlow : public RTag {};
class RBlock : public RFlow {};
class RInline : public RFlow {};

// A tag whose body is a u32 child count and that many tags, shown as its element around the children's text.
// Any tag may stand in any list; the bound on counts and depth is that of ContentReading.h.
template <class Base>
class RContainerTag : public Base {
public:
    const std::vector<RTagPtr>& children() const { return children_; }
    void appendTo(std::string& out) const override;
    size_t sizeHint() const override;
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

protected:
    explicit RContainerTag(ZDRReader& reader);
    explicit RContainerTag(std::vector<RTagPtr> children) : children_(std::move(children)) {}
    // The element's name ("body", "h1" ...).
    virtual const char* elementName() const = 0;

private:
    std::vector<RTagPtr> children_;
};

class RBody final : public RContainerTag<RTag> {
public:
    explicit RBody(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RBody(std::vector<RTagPtr> blocks) : RContainerTag(std::move(blocks)) {}
    const std::vector<RTagPtr>& blocks() const { return children(); }
    uint8_t tagType() const override { return kBody; }

private:
    const char* elementName() const override { return "body"; }
};

class RH1 final : public RContainerTag<RBlock> {
public:
    explicit RH1(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RH1(std::vector<RTagPtr> inlines) : RContainerTag(std::move(inlines)) {}
    const std::vector<RTagPtr>& inlines() const { return children(); }
    uint8_t tagType() const override { return kH1; }

private:
    const char* elementName() const override { return "h1"; }
};

class RH2 final : public RContainerTag<RBlock> {
public:
    explicit RH2(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RH2(std::vector<RTagPtr> inlines) : RContainerTag(std::move(inlines)) {}
    const std::vector<RTagPtr>& inlines() const { return children(); }
    uint8_t tagType() const override { return kH2; }

private:
    const char* elementName() const override { return "h2"; }
};

class RP final : public RContainerTag<RBlock> {
public:
    explicit RP(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RP(std::vector<RTagPtr> inlines) : RContainerTag(std::move(inlines)) {}
    const std::vector<RTagPtr>& inlines() const { return children(); }
    uint8_t tagType() const override { return kP; }

private:
    const char* elementName() const override { return "p"; }
};

class RUl final : public RContainerTag<RBlock> {
public:
    explicit RUl(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RUl(std::vector<RTagPtr> lis) : RContainerTag(std::move(lis)) {}
    const std::vector<RTagPtr>& lis() const { return children(); }
    uint8_t tagType() const override { return kUl; }

private:
    const char* elementName() const override { return "ul"; }
};

class RLi final : public RContainerTag<RTag> {
public:
    explicit RLi(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RLi(std::vector<RTagPtr> flows) : RContainerTag(std::move(flows)) {}
    const std::vector<RTagPtr>& flows() const { return children(); }
    uint8_t tagType() const override { return kLi; }

private:
    const char* elementName() const override { return "li"; }
};

class RStrong final : public RContainerTag<RInline> {
public:
    explicit RStrong(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RStrong(std::vector<RTagPtr> inlines) : RContainerTag(std::move(inlines)) {}
    const std::vector<RTagPtr>& inlines() const { return children(); }
    uint8_t tagType() const override { return kStrong; }

private:
    const char* elementName() const override { return "strong"; }
};

class RSub final : public RContainerTag<RInline> {
public:
    explicit RSub(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RSub(std::vector<RTagPtr> inlines) : RContainerTag(std::move(inlines)) {}
    const std::vector<RTagPtr>& inlines() const { return children(); }
    uint8_t tagType() const override { return kSub; }

private:
    const char* elementName() const override { return "sub"; }
};

class RSup final : public RContainerTag<RInline> {
public:
    explicit RSup(ZDRReader& reader) : RContainerTag(reader) {}
    explicit RSup(std::vector<RTagPtr> inlines) : RContainerTag(std::move(inlines)) {}
    const std::vector<RTagPtr>& inlines() const { return children(); }
    uint8_t tagType() const override { return kSup; }

private:
    const char* elementName() const override { return "sup"; }
};

// Character data (a u32-length text). Text that is not valid UTF-8 reads as empty.
class RPCData final : public RInline {
public:
    explicit RPCData(ZDRReader& reader);
    explicit RPCData(std::string content) : content_(std::move(content)) {}
    // As synced.
    const std::string& content() const { return content_; }
    uint8_t tagType() const override { return kPCData; }
    // The content made safe for element text (see RTag).
    void appendTo(std::string& out) const override;
    size_t sizeHint() const override { return content_.size(); }
    std::string description() const override;
    void writeToWriter(ZDRWriter& writer) const override;

private:
    std::string content_;
};

// A line break; no body.
class RBr final : public RInline {
public:
    RBr() = default;
    uint8_t tagType() const override { return kBr; }
    void appendTo(std::string& out) const override { out += "<br/>"; }
    size_t sizeHint() const override { return 5; }
    void writeToWriter(ZDRWriter&) const override {}
};

class RTagFactory {
public:
    // Reads the type byte and the tag of that type; none for a type outside 0 to 10 (only the type byte is
    // consumed, so the rest of the record cannot be read in step). Raises the reader's exception at the end
    // of the bytes and beyond the bounds of ContentReading.h.
    static RTagPtr createTagFromReader(ZDRReader& reader);
    // The same, where a tag must follow: an unknown type is a broken record.
    static RTagPtr readTag(ZDRReader& reader);
    // The type byte, then the tag.
    static void writeTag(ZDRWriter& writer, const RTag& tag);
};

// Character data made safe for element text: "<" and ">" escaped, "&" escaped unless it starts a character
// reference ("&name;", "&#123;", "&#x1F;"); everything else, quotes included, unchanged.
std::string escapeCharacterData(std::string_view text);
void appendEscapedCharacterData(std::string& out, std::string_view text);

// The concatenated fragments of a list of tags.
std::string tagsToString(const std::vector<RTagPtr>& tags);
