#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The UI layer's own words (a swipe's delete button, a composer's "To:", a bar's back button) in the language of
// the application's texts. The application installs where they come from (its string tables in the shop's
// language, by key); a word the source lacks, or every word without a source, is shown in English and
// remembered, so that the driver can list what a screen said in the wrong language. Main thread only.
using UIWordSource = std::function<std::optional<std::string>(std::string_view key)>;
void setUIWordSource(UIWordSource source);
// The word for the key, or the English one.
std::string uiWord(std::string_view key, std::string_view english);
// The words shown in English since the last clear, as "key (English)", sorted, each once.
std::vector<std::string> untranslatedUIWords();
void clearUntranslatedUIWords();

}  // namespace platform
