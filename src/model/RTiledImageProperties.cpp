#include "model/RTiledImageProperties.h"
#include <cctype>
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"

namespace {

// The leading integer of an attribute value, as a number reads it (white space, sign, digits); 0 without one.
uint32_t leadingInteger(std::string_view value) {
    size_t i = 0;
    while (i < value.size() && std::isspace(static_cast<unsigned char>(value[i]))) ++i;
    bool negative = i < value.size() && value[i] == '-';
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) ++i;
    uint64_t n = 0;
    for (; i < value.size() && std::isdigit(static_cast<unsigned char>(value[i])); ++i) {
        n = n * 10 + uint64_t(value[i] - '0');
        if (n > UINT32_MAX) return negative ? 0 : UINT32_MAX;
    }
    return negative ? 0 : uint32_t(n);
}

bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
           static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

namespace {
// A stored record holds the document behind a u32 length; an image server answers with the document itself.
// Four bytes of XML text read as a length are far beyond any properties document, so such a "length" is
// taken as the document's own start, and the rest of the answer follows it.
constexpr uint32_t kLargestStoredDocument = 1u << 20;

ZDRData readDocument(ZDRReader& reader) {
    uint32_t length = reader.readUInt();
    if (length <= kLargestStoredDocument) {
        std::string bytes(length, '\0');
        if (length > 0) reader.readBytes(bytes.data(), length);
        return ZDRData::copyOf(std::string_view(bytes));
    }
    std::string text(reinterpret_cast<const char*>(&length), sizeof length);
    ZDRData rest = reader.readAllBytes();
    text.append(reinterpret_cast<const char*>(rest.data()), rest.size());
    return ZDRData::copyOf(std::string_view(text));
}
}  // namespace

RTiledImageProperties::RTiledImageProperties(ZDRReader& reader) : xml_(readDocument(reader)) {
    parse(std::string_view(reinterpret_cast<const char*>(xml_.data()), xml_.size()));
}

RTiledImageProperties::RTiledImageProperties(ZDRData xml) : xml_(std::move(xml)) {
    parse(std::string_view(reinterpret_cast<const char*>(xml_.data()), xml_.size()));
}

// A scan of element starts, as a streaming parser meets them: comments, processing instructions, declarations,
// CDATA and end tags are stepped over; an element start that breaks off ends the scan with what was read before.
void RTiledImageProperties::parse(std::string_view xml) {
    size_t i = 0;
    auto skipPast = [&](std::string_view end) {
        size_t at = xml.find(end, i);
        i = at == std::string_view::npos ? xml.size() : at + end.size();
        return at != std::string_view::npos;
    };
    while ((i = xml.find('<', i)) != std::string_view::npos) {
        std::string_view rest = xml.substr(i);
        if (rest.substr(0, 4) == "<!--") { if (!skipPast("-->")) return; continue; }
        if (rest.substr(0, 9) == "<![CDATA[") { if (!skipPast("]]>")) return; continue; }
        if (rest.substr(0, 2) == "<?") { if (!skipPast("?>")) return; continue; }
        if (rest.substr(0, 2) == "<!" || rest.substr(0, 2) == "</") { if (!skipPast(">")) return; continue; }
        ++i;
        if (i >= xml.size() || !isNameChar(xml[i])) return;  // not well-formed: stop here
        while (i < xml.size() && isNameChar(xml[i])) ++i;
        uint32_t width = 0, height = 0, tileSize = 0;
        for (;;) {
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
            if (i >= xml.size()) return;
            if (xml[i] == '>' || xml.substr(i, 2) == "/>") break;
            size_t nameStart = i;
            while (i < xml.size() && isNameChar(xml[i])) ++i;
            std::string_view name = xml.substr(nameStart, i - nameStart);
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
            if (name.empty() || i >= xml.size() || xml[i] != '=') return;
            ++i;
            while (i < xml.size() && std::isspace(static_cast<unsigned char>(xml[i]))) ++i;
            if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) return;
            char quote = xml[i++];
            size_t end = xml.find(quote, i);
            if (end == std::string_view::npos) return;
            std::string_view value = xml.substr(i, end - i);
            i = end + 1;
            if (name == "WIDTH") width = leadingInteger(value);
            else if (name == "HEIGHT") height = leadingInteger(value);
            else if (name == "TILESIZE") tileSize = leadingInteger(value);
        }
        // The element start is complete: its attributes count.
        width_ = width;
        height_ = height;
        tileSize_ = tileSize;
    }
}

void RTiledImageProperties::writeToWriter(ZDRWriter& writer) const { writer.write4BData(xml_); }
