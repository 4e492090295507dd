#pragma once
#include <cstdint>
#include <memory>
#include "foundation/ZDRIdent.h"

class IconReceiver;

// Loading an icon (resource 18) through the aggregates' loads (AggregateLoads, which the application installs
// over its resource access), for the teasers and the key-value cells. Without loads or a resource access
// nothing is asked and the receiver hears nothing. Main thread.
class RUtils {
public:
    static void loadIconWithIdentArg(const std::shared_ptr<const ZDRIdent32WithArgs>& ident,
                                     std::shared_ptr<IconReceiver> receiver);
    static void loadIconWithId(uint32_t id, const ZDRIdentArgs& args, std::shared_ptr<IconReceiver> receiver);
};
