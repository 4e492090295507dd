#pragma once
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A string table: key → text.
using StringTable = std::map<std::string, std::string, std::less<>>;

// Reader of ".strings" files, the text property-list form of a string table:
//     /* comment */  // comment
//     "key" = "text";
//     "key";                      (the text is the key itself)
// Keys and texts are quoted (escapes \n \t \r \" \\ \' \a \b \f \v, \Uxxxx with surrogate pairs, octal \ooo)
// or unquoted words of letters, digits and _$+/:.-. The file is UTF-8 (BOM optional) or UTF-16 with a BOM.
// A file in the XML property-list form holding a dictionary of strings is read as well, in the encoding its
// declaration names (ISO 8859-1, say). A later duplicate key replaces an earlier one.
class StringsFile {
public:
    // None on malformed input, with the line and the reason in `error`.
    static std::optional<StringTable> parse(std::string_view bytes, std::string* error = nullptr);
    static std::optional<StringTable> readFile(const std::string& path, std::string* error = nullptr);
};

}  // namespace platform
