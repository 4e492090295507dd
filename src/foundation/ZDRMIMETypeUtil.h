#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// File extensions to MIME types, and the small content-type helpers of the fetch store and the local server.
// Content types are "type/subtype", optionally followed by ";" and parameters; parts compare as they stand
// (case-sensitive, blanks not trimmed).
class ZDRMIMETypeUtil {
public:
    // The MIME type of the lower-cased extension; none when unknown or empty.
    static std::optional<std::string> mimeTypeWithExtension(std::string_view extension);
    // The extension of the path of a URL (query and fragment do not count) or of a file path.
    static std::optional<std::string> mimeTypeWithPath(std::string_view pathOrUrl);

    static std::string contentTypeWithoutParams(std::string_view contentType);
    static std::string typeFromContentType(std::string_view contentType);
    static std::string subtypeFromContentType(std::string_view contentType);
    // True when one accepted type equals the content type, or matches its type and subtype with "*" standing
    // for any (parameters ignored).
    static bool isContentType(std::string_view contentType, const std::vector<std::string>& acceptedTypes);
    // The types joined with ", " for an Accept header.
    static std::string acceptStringForContentTypes(const std::vector<std::string>& types);
};

