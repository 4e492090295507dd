/*
 * Both forms of an icon request end in one shared load; the id form first builds its identifier.
 */
#include "model/RUtils.h"
#include "model/AggregateObject.h"
#include "model/ResourceIds.h"

void RUtils::loadIconWithIdentArg(const std::shared_ptr<const ZDRIdent32WithArgs>& ident,
                                  std::shared_ptr<IconReceiver> receiver) {
    // A null identifier or receiver starts no load and reports no error.
    if (!ident || !receiver) return;
    AggregateLoads::shared()->load(kResourceIcon, ident, receiver);
}

void RUtils::loadIconWithId(uint32_t id, const ZDRIdentArgs& args, std::shared_ptr<IconReceiver> receiver) {
    loadIconWithIdentArg(ZDRIdent32WithArgs::make(id, args), std::move(receiver));
}
