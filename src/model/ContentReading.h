#pragma once
#include <cstdint>
#include <string>

class ZDRReader;

// Bounds for the nested records of content pages (pages, cells, actions, rich-text tags) and of the product
// configurator. Their layouts nest without limit (an action holds a page whose cells hold actions, a tag holds
// tags, a configuration group holds groups) and give each list a count of its own, so a damaged or hostile
// record could otherwise run the reader down the stack or make it build millions of objects from a few bytes
// each. Beyond a bound the enclosing record is broken: the reader's exception, like a record that ends early.
//
// The nesting depth is counted per thread (records are decoded on whichever thread loads them) from the
// outermost element being read; every element read below it also counts against one element budget.
inline constexpr int kMaxContentNesting = 32;
inline constexpr uint32_t kMaxContentElements = 100000;
// The largest 4-byte child count one list may give.
inline constexpr uint32_t kMaxContentChildren = 10000;

// Held while one nested element is read: one level deeper, one more element. Raises the reader's exception
// when the depth or the element budget is exceeded. Only the outermost scope starts a new budget.
class ContentNestingScope {
public:
    ContentNestingScope();
    ~ContentNestingScope();
    ContentNestingScope(const ContentNestingScope&) = delete;
    ContentNestingScope& operator=(const ContentNestingScope&) = delete;
};

// A u32 child count, refused (broken record) above kMaxContentChildren. The list is still filled as it is read,
// so a count within the bound but beyond the record's bytes ends in the reader's exception.
uint32_t readContentCount(ZDRReader& reader);

// A type byte that the family's factory does not know: the rest of the record cannot be read in step.
[[noreturn]] void throwUnknownContentType(const char* family, uint8_t type);
