#pragma once
#include <string>
#include "platform/ui/UIColor.h"

// What the list detail sets on the header of a suggestion row: a view of the class registered under the name
// "SuggestionHeaderView" that also implements this. The generic application registers none, so suggestion rows
// show no header unless a customer adds one. Main thread only.
class SuggestionHeader {
public:
    virtual ~SuggestionHeader() = default;
    virtual void setSuggestionText(const std::string& text) = 0;
    virtual void setSuggestionTextColor(platform::UIColorPtr color) = 0;
    virtual void setSuggestionBackgroundColor(platform::UIColorPtr color) = 0;
};
