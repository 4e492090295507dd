#pragma once
#include <string>
#include "platform/Value.h"

// The application's text templates: "{{name}}" (blanks inside the braces allowed) is replaced by the text of
// the value of that name, a name without a value by nothing; everything else stays as it is. No code, no
// loops, no includes: a template can only show values. Nothing in the application renders templates yet; the
// delegate hands one engine out. Any thread.
class TextTemplateEngine {
public:
    std::string render(const std::string& text, const platform::Value::Dictionary& values) const;
};
