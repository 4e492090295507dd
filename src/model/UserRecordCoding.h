#pragma once
#include <optional>
#include <string>
#include "foundation/ZDRData.h"
#include "foundation/ZDRReader.h"
#include "foundation/ZDRWriter.h"
#include "platform/Date.h"

// The field encodings the user-side records share: a flag byte before an optional field, texts with a 1-byte
// length (text that is not UTF-8 reads as none, a longer text is cut on a character boundary when written),
// short data with a 1-byte length.
namespace usercoding {

inline std::string readText(ZDRReader& reader) { return reader.copy1BString().value_or(std::string()); }
inline std::optional<std::string> readOptionalText(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.copy1BString();
}
inline std::optional<ZDRData> readOptionalData(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.copyData();
}
inline std::optional<platform::Date> readOptionalDate(ZDRReader& reader) {
    if (!reader.readBOOL()) return std::nullopt;
    return reader.readDate();
}

inline void writeText(ZDRWriter& writer, const std::string& text) { writer.write1BString(std::string_view(text)); }
inline void writeOptionalText(ZDRWriter& writer, const std::optional<std::string>& text) {
    if (writer.writeBOOL(text.has_value())) writer.write1BString(std::string_view(*text));
}
inline void writeOptionalData(ZDRWriter& writer, const std::optional<ZDRData>& data) {
    if (writer.writeBOOL(data.has_value())) writer.writeData(*data);
}
inline void writeOptionalDate(ZDRWriter& writer, const std::optional<platform::Date>& date) {
    if (writer.writeBOOL(date.has_value())) writer.writeDate(date);
}

// Texts for the diagnostic descriptions: "(null)" for none, ids as Base64.
std::string orNull(const std::optional<std::string>& text);
std::string base64OrNull(const std::optional<ZDRData>& data);
ZDRData dataOf(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> bytesOf(const ZDRData& data);
// 4 bytes of a pseudo-random number, least significant first: the id of a new address or postal address.
ZDRData randomId4();

}  // namespace usercoding
