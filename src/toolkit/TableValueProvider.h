#pragma once
#include <cstdint>
#include <memory>
#include "foundation/ZDRIdent.h"
#include "platform/Object.h"

// Makes the value of a TableData row that has none cached yet: the key and the key of its section; none when
// it has none (none is not cached, so the next read asks again).
class TableValueProvider {
public:
    virtual ~TableValueProvider() = default;
    virtual std::shared_ptr<platform::Object> valForKey(const ZDRIdentPtr& key, uint64_t sectionKey) = 0;
};
