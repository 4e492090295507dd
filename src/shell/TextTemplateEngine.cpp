/*
 * Fills placeholders in one pass from left to right, without scanning inserted values again.
 */
#include "shell/TextTemplateEngine.h"

namespace {
std::string trimmed(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t"), end = text.find_last_not_of(" \t");
    // Text of blanks only has no first character to keep and gives an empty name.
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}
}  // namespace

std::string TextTemplateEngine::render(const std::string& text, const platform::Value::Dictionary& values) const {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find("{{", at);
        size_t close = open == std::string::npos ? std::string::npos : text.find("}}", open + 2);
        // An opening without a closing pair is copied literally, with all that follows.
        if (close == std::string::npos) {
            out.append(text, at, std::string::npos);
            break;
        }
        out.append(text, at, open - at);
        // In "Hi {{ name }}!" open is 3 and close is 11; the name is trimmed and scanning resumes
        // at 13.
        auto it = values.find(trimmed(text.substr(open + 2, close - open - 2)));
        if (it != values.end() && !it->second.isNone()) out += it->second.toString();
        at = close + 2;
    }
    return out;
}
