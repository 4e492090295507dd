#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "foundation/ZDRIdent.h"

// Restricts a search to some object ids. Filters are immutable and read on the search thread.
class ZDRSearchFilter {
public:
    virtual ~ZDRSearchFilter() = default;
    virtual bool accept(uint32_t objectId) const = 0;
};

using ZDRSearchFilterPtr = std::shared_ptr<const ZDRSearchFilter>;

// A filter answering through a callback (which owns whatever set of ids it looks at).
class ZDRSearchFilterUtilFilter final : public ZDRSearchFilter {
public:
    using Accept = std::function<bool(uint32_t)>;
    explicit ZDRSearchFilterUtilFilter(Accept accept) : accept_(std::move(accept)) {}
    bool accept(uint32_t objectId) const override { return accept_(objectId); }

private:
    Accept accept_;
};

class ZDRSearchFilterUtil {
public:
    // The one shared filter that accepts every id.
    static const ZDRSearchFilterPtr& filterAcceptAll();
    // Accepts exactly / every id except the 32-bit ids of the keys (ZDRIdent32 and ZDRIdent32WithArgs keys;
    // keys of other kinds name no 32-bit object and are left out).
    static ZDRSearchFilterPtr filterAcceptIdents(const std::vector<ZDRIdentPtr>& keys);
    static ZDRSearchFilterPtr filterExcludeIdents(const std::vector<ZDRIdentPtr>& keys);
    // The 32-bit id of a key of the 32-bit kinds.
    static bool id32OfKey(const ZDRIdent& key, uint32_t& id32);
};
