/*
 * Builds a tree of text tags from stored bytes and turns it into markup or back into bytes. The
 * factory reads a type byte and constructs the matching class, and container constructors call the
 * factory again for each child, so reading recurses down to the leaves. Markup is made by walking
 * the tree with appendTo into one string, with text escaped at the character data.
 */
#include "model/RTag.h"
#include <cctype>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "model/ContentReading.h"

namespace {

// Plain ranges do not depend on the locale and accept negative char values, such as the bytes of
// non-ASCII UTF-8 text, which the <cctype> functions do not.
bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The length of the character reference at text[at] ('&' ... ';'), or 0 when there is none.
size_t referenceLength(std::string_view text, size_t at) {
    size_t i = at + 1;
    // Moves i past at most maxLength accepted characters and returns how many there were. A longer
    // run stops at the limit and then fails the test for ';': eight decimal digits stop after
    // seven, so the result is 0.
    auto run = [&](auto&& accept, size_t maxLength) {
        size_t start = i;
        while (i < text.size() && i - start < maxLength && accept(text[i])) ++i;
        return i - start;
    };
    // For "&#x41;" two hex digits are counted, i ends on the ';' and the length returned is 6,
    // with both '&' and ';' included.
    if (i < text.size() && text[i] == '#') {
        ++i;
        size_t digits;
        if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
            ++i;
            digits = run(isHexDigit, 6);
        } else {
            digits = run(isAsciiDigit, 7);
        }
        if (digits == 0) return 0;
    } else {
        // A named reference is judged by its form alone; the name is not looked up, so an unknown
        // one passes too.
        if (i >= text.size() || !isAsciiAlpha(text[i])) return 0;
        run([](char c) { return isAsciiAlpha(c) || isAsciiDigit(c); }, 32);
    }
    if (i >= text.size() || text[i] != ';') return 0;
    return i + 1 - at;
}

}  // namespace

// References already in the text are kept, so they are not escaped twice: "a&b &lt;" becomes
// "a&amp;b &lt;".
void appendEscapedCharacterData(std::string& out, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '&') {
            size_t n = referenceLength(text, i);
            if (n == 0) {
                out += "&amp;";
            } else {
                out.append(text.substr(i, n));
                // One less than the length, because the loop's own increment steps over the last
                // character.
                i += n - 1;
            }
        } else {
            out += c;
        }
    }
}

std::string escapeCharacterData(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscapedCharacterData(out, text);
    return out;
}

std::string tagsToString(const std::vector<RTagPtr>& tags) {
    std::string out;
    size_t size = 0;
    // The hints only size the reservation; a hint that is too low costs a reallocation, not
    // correctness.
    for (const auto& tag : tags) size += tag->sizeHint();
    out.reserve(size);
    for (const auto& tag : tags) tag->appendTo(out);
    return out;
}

std::string RTag::toString() const {
    std::string out;
    out.reserve(sizeHint());
    appendTo(out);
    return out;
}

std::string RTag::description() const { return className(); }

template <class Base>
RContainerTag<Base>::RContainerTag(ZDRReader& reader) {
    uint32_t n = readContentCount(reader);
    for (uint32_t i = 0; i < n; ++i) children_.push_back(RTagFactory::readTag(reader));
}

template <class Base>
size_t RContainerTag<Base>::sizeHint() const {
    // A two-letter name with no children gives 9: four characters to open and five to close.
    size_t size = 2 * std::char_traits<char>::length(elementName()) + 5;  // "<name>" and "</name>"
    for (const auto& child : children_) size += child->sizeHint();
    return size;
}

template <class Base>
void RContainerTag<Base>::appendTo(std::string& out) const {
    const char* name = elementName();
    out += '<';
    out += name;
    out += '>';
    for (const auto& child : children_) child->appendTo(out);
    out += "</";
    out += name;
    out += '>';
}

template <class Base>
std::string RContainerTag<Base>::description() const {
    // Base is a template parameter, so inherited names need this-> to be looked up when the
    // template is instantiated.
    return this->className() + " " + this->toString();
}

template <class Base>
void RContainerTag<Base>::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(uint32_t(children_.size()));
    for (const auto& child : children_) RTagFactory::writeTag(writer, *child);
}

// The member templates are defined in this source file, so a container over another base needs its
// own line here, or its users will not link.
template class RContainerTag<RTag>;
template class RContainerTag<RBlock>;
template class RContainerTag<RInline>;

// An absent string becomes an empty one, and the difference is lost when the tag is written back.
RPCData::RPCData(ZDRReader& reader) : content_(reader.copyString().value_or(std::string())) {}

void RPCData::appendTo(std::string& out) const { appendEscapedCharacterData(out, content_); }

std::string RPCData::description() const { return className() + " content='" + content_ + "'"; }

void RPCData::writeToWriter(ZDRWriter& writer) const { writer.writeNSString(content_); }

namespace {
RTagPtr makeTag(uint8_t type, ZDRReader& reader) {
    switch (type) {
        case RTag::kBody: return std::make_shared<RBody>(reader);
        case RTag::kH1: return std::make_shared<RH1>(reader);
        case RTag::kH2: return std::make_shared<RH2>(reader);
        case RTag::kLi: return std::make_shared<RLi>(reader);
        case RTag::kP: return std::make_shared<RP>(reader);
        case RTag::kPCData: return std::make_shared<RPCData>(reader);
        case RTag::kStrong: return std::make_shared<RStrong>(reader);
        case RTag::kSub: return std::make_shared<RSub>(reader);
        case RTag::kSup: return std::make_shared<RSup>(reader);
        case RTag::kUl: return std::make_shared<RUl>(reader);
        // This tag reads nothing after its type byte, hence no reader is passed.
        case RTag::kBr: return std::make_shared<RBr>();
        default: return nullptr;
    }
}
}  // namespace

// Gives null for an unknown type, where readTag throws; the reader has then moved past the type
// byte only.
RTagPtr RTagFactory::createTagFromReader(ZDRReader& reader) {
    ContentNestingScope scope;
    return makeTag(reader.readByte(), reader);
}

RTagPtr RTagFactory::readTag(ZDRReader& reader) {
    // Lives until the whole tag is built, children included, so one scope is open for each level
    // of nesting.
    ContentNestingScope scope;
    uint8_t type = reader.readByte();
    auto tag = makeTag(type, reader);
    // No length is stored with a tag, so an unknown one cannot be skipped to reach the next.
    if (!tag) throwUnknownContentType("tag", type);
    return tag;
}

void RTagFactory::writeTag(ZDRWriter& writer, const RTag& tag) {
    // The byte must be the one makeTag maps to this class, or the content will be read back as
    // another tag.
    writer.writeByte(tag.tagType());
    tag.writeToWriter(writer);
}
