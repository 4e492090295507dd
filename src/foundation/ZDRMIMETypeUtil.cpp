/*
 * Maps file extensions to MIME types and takes content-type strings apart. A lookup by path first
 * cuts a URL down to its path, takes the extension of the last component, lower-cases it and
 * searches a hash table built from the static rows on first use. The content-type helpers build on
 * each other: type and subtype both drop the parameters first, and the accept check compares those
 * two parts. The table is the only shared state, so the functions need no order of calls.
 */
#include "foundation/ZDRMIMETypeUtil.h"
#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace {

struct MimeRow {
    const char* type;
    const char* extensions;  // blank-separated
};

// The table of known types (MIME type, then its extensions).
constexpr MimeRow kMimeTable[] = {
    {"application/andrew-inset", "ez"},
    {"application/atom+xml", "atom"},
    {"application/mac-binhex40", "hqx"},
    {"application/mac-compactpro", "cpt"},
    {"application/mathml+xml", "mathml"},
    {"application/msword", "doc"},
    {"application/octet-stream", "bin class dll dmg dms exe lha lzh so"},
    {"application/oda", "oda"},
    {"application/ogg", "ogg"},
    {"application/pdf", "pdf"},
    {"application/postscript", "ai eps ps"},
    {"application/rdf+xml", "rdf"},
    {"application/smil", "smi smil"},
    {"application/srgs", "gram"},
    {"application/srgs+xml", "grxml"},
    {"application/vnd.mif", "mif"},
    {"application/vnd.mozilla.xul+xml", "xul"},
    {"application/vnd.ms-excel", "xls"},
    {"application/vnd.ms-powerpoint", "ppt"},
    {"application/vnd.rn-realmedia", "rm"},
    {"application/vnd.wap.wbxml", "wbxml"},
    {"application/vnd.wap.wmlc", "wmlc"},
    {"application/vnd.wap.wmlscriptc", "wmlsc"},
    {"application/voicexml+xml", "vxml"},
    {"application/x-bcpio", "bcpio"},
    {"application/x-cdlink", "vcd"},
    {"application/x-chess-pgn", "pgn"},
    {"application/x-cpio", "cpio"},
    {"application/x-csh", "csh"},
    {"application/x-director", "dcr dir dxr"},
    {"application/x-dvi", "dvi"},
    {"application/x-futuresplash", "spl"},
    {"application/x-gtar", "gtar"},
    {"application/x-gzip", "gz"},
    {"application/x-hdf", "hdf"},
    {"application/x-java-jnlp-file", "jnlp"},
    {"application/x-javascript", "js"},
    {"application/x-koan", "skd skm skp skt"},
    {"application/x-latex", "latex"},
    {"application/x-netcdf", "cdf nc"},
    {"application/x-sh", "sh"},
    {"application/x-shar", "shar"},
    {"application/x-shockwave-flash", "swf"},
    {"application/x-stuffit", "sit"},
    {"application/x-sv4cpio", "sv4cpio"},
    {"application/x-sv4crc", "sv4crc"},
    {"application/x-tar", "tar"},
    {"application/x-tcl", "tcl"},
    {"application/x-tex", "tex"},
    {"application/x-texinfo", "texi texinfo"},
    {"application/x-troff", "roff t tr"},
    {"application/x-troff-man", "man"},
    {"application/x-troff-me", "me"},
    {"application/x-troff-ms", "ms"},
    {"application/x-ustar", "ustar"},
    {"application/x-wais-source", "src"},
    {"application/xhtml+xml", "xht xhtml"},
    {"application/xml", "xml xsl"},
    {"application/xml-dtd", "dtd"},
    {"application/xslt+xml", "xslt"},
    {"application/zip", "zip"},
    {"audio/basic", "au snd"},
    {"audio/midi", "kar mid midi"},
    {"audio/mp4a-latm", "m4a m4b m4p"},
    {"audio/mpeg", "mp2 mp3 mpga"},
    {"audio/x-aiff", "aif aifc aiff"},
    {"audio/x-mpegurl", "m3u"},
    {"audio/x-pn-realaudio", "ra ram"},
    {"audio/x-wav", "wav"},
    {"chemical/x-pdb", "pdb"},
    {"chemical/x-xyz", "xyz"},
    {"image/bmp", "bmp"},
    {"image/cgm", "cgm"},
    {"image/gif", "gif"},
    {"image/ief", "ief"},
    {"image/jp2", "jp2"},
    {"image/jpeg", "jpe jpeg jpg"},
    {"image/pict", "pct pic pict"},
    {"image/png", "png"},
    {"image/svg+xml", "svg"},
    {"image/tiff", "tif tiff"},
    {"image/vnd.djvu", "djv djvu"},
    {"image/vnd.wap.wbmp", "wbmp"},
    {"image/x-cmu-raster", "ras"},
    {"image/x-icon", "ico"},
    {"image/x-macpaint", "mac pnt pntg"},
    {"image/x-portable-anymap", "pnm"},
    {"image/x-portable-bitmap", "pbm"},
    {"image/x-portable-graymap", "pgm"},
    {"image/x-portable-pixmap", "ppm"},
    {"image/x-quicktime", "qti qtif"},
    {"image/x-rgb", "rgb"},
    {"image/x-xbitmap", "xbm"},
    {"image/x-xpixmap", "xpm"},
    {"image/x-xwindowdump", "xwd"},
    {"model/iges", "iges igs"},
    {"model/mesh", "mesh msh silo"},
    {"model/vrml", "vrml wrl"},
    {"text/calendar", "ics ifb"},
    {"text/css", "css"},
    {"text/html", "htm html"},
    {"text/plain", "asc txt"},
    {"text/richtext", "rtx"},
    {"text/rtf", "rtf"},
    {"text/sgml", "sgm sgml"},
    {"text/tab-separated-values", "tsv"},
    {"text/vnd.wap.wml", "wml"},
    {"text/vnd.wap.wmlscript", "wmls"},
    {"text/x-setext", "etx"},
    {"video/mp4", "mp4"},
    {"video/mpeg", "mpe mpeg mpg"},
    {"video/quicktime", "mov qt"},
    {"video/vnd.mpegurl", "m4u mxu"},
    {"video/x-dv", "dif dv"},
    {"video/x-m4v", "m4v"},
    {"video/x-msvideo", "avi"},
    {"video/x-sgi-movie", "movie"},
    {"x-conference/x-cooltalk", "ice"},
};

// Built once, thread-safely (a function-local static), and only read afterwards.
const std::unordered_map<std::string, std::string>& extensionTable() {
    // The lambda turns the rows around, from type to extensions into extension to type. For "smi
    // smil" the first pass takes 0 to 3 and start moves to 4; then find gives npos, end becomes 8,
    // and start at 9 ends the loop.
    static const std::unordered_map<std::string, std::string> table = [] {
        std::unordered_map<std::string, std::string> t;
        for (const MimeRow& row : kMimeTable) {
            std::string_view exts(row.extensions);
            size_t start = 0;
            while (start < exts.size()) {
                size_t end = exts.find(' ', start);
                if (end == std::string_view::npos) end = exts.size();
                // emplace keeps an entry that is already there, so an extension listed in two rows
                // would go to the earlier one.
                t.emplace(std::string(exts.substr(start, end - start)), row.type);
                start = end + 1;
            }
        }
        return t;
    }();
    return table;
}

std::string lower(std::string_view s) {
    std::string out(s);
    // The parameter is an unsigned char because tolower is undefined for negative values, which
    // bytes above 127 are where char is signed.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The extension of the last path component ("" when it has none).
std::string_view extensionOfPath(std::string_view path) {
    // The directory part goes first, so that a dot in it does not count: "/a.b/file" has no
    // extension.
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind('.');
    // A name whose only dot comes first, such as ".profile", has no extension, while "a.tar.gz"
    // gives "gz". A trailing dot gives an empty text, which the lookup answers with none.
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

// The path of a URL with a scheme ("scheme://authority/path?query#fragment"); false when the text is no
// such URL.
bool urlPath(std::string_view text, std::string_view& path) {
    size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    // A scheme starts with a letter; digits, "+", "-" and "." count only after it. A colon behind
    // a slash, as in "/tmp/a:b", therefore makes no URL.
    for (size_t i = 0; i < colon; ++i) {
        char c = text[i];
        bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                  (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return false;
    }
    std::string_view rest = text.substr(colon + 1);
    if (rest.substr(0, 2) == "//") {
        rest = rest.substr(2);
        size_t end = rest.find_first_of("/?#");
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
    }
    size_t end = rest.find_first_of("?#");
    path = end == std::string_view::npos ? rest : rest.substr(0, end);
    return true;
}

}  // namespace

std::optional<std::string> ZDRMIMETypeUtil::mimeTypeWithExtension(std::string_view extension) {
    if (extension.empty()) return std::nullopt;
    const auto& table = extensionTable();
    // The key must come without its dot: "PNG" finds "image/png", ".png" finds nothing.
    auto it = table.find(lower(extension));
    if (it == table.end()) return std::nullopt;
    return it->second;
}

std::optional<std::string> ZDRMIMETypeUtil::mimeTypeWithPath(std::string_view pathOrUrl) {
    std::string_view path;
    // Text that is no URL is used whole, so a "?" in a plain file name stays part of it: "a?b.png"
    // still gives "png".
    if (!urlPath(pathOrUrl, path)) path = pathOrUrl;
    return mimeTypeWithExtension(extensionOfPath(path));
}

std::string ZDRMIMETypeUtil::contentTypeWithoutParams(std::string_view contentType) {
    // Without a ";" find gives npos, and substr then takes the whole text.
    return std::string(contentType.substr(0, contentType.find(';')));
}

std::string ZDRMIMETypeUtil::typeFromContentType(std::string_view contentType) {
    std::string bare = contentTypeWithoutParams(contentType);
    // A text without a slash is all type: "text" gives "text" here and "" as its subtype.
    return bare.substr(0, bare.find('/'));
}

std::string ZDRMIMETypeUtil::subtypeFromContentType(std::string_view contentType) {
    std::string bare = contentTypeWithoutParams(contentType);
    size_t slash = bare.find('/');
    return slash == std::string::npos ? std::string() : bare.substr(slash + 1);
}

bool ZDRMIMETypeUtil::isContentType(std::string_view contentType, const std::vector<std::string>& acceptedTypes) {
    std::string type = typeFromContentType(contentType);
    std::string subtype = subtypeFromContentType(contentType);
    for (const std::string& accepted : acceptedTypes) {
        if (accepted == contentType) return true;
        std::string aType = typeFromContentType(accepted);
        std::string aSub = subtypeFromContentType(accepted);
        if ((aType == "*" || aType == type) && (aSub == "*" || aSub == subtype)) return true;
    }
    return false;
}

std::string ZDRMIMETypeUtil::acceptStringForContentTypes(const std::vector<std::string>& types) {
    std::string out;
    for (size_t i = 0; i < types.size(); ++i) {
        // The separator goes before each item but the first, so one type stands alone and an empty
        // list gives "".
        if (i > 0) out += ", ";
        out += types[i];
    }
    return out;
}

