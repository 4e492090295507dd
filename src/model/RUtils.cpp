#include "model/RUtils.h"
#include "model/ModelServices.h"
#include "model/ResourceAccess.h"

void RUtils::loadIconWithIdentArg(const std::shared_ptr<const ZDRIdent32WithArgs>& ident,
                                  std::shared_ptr<IconReceiver> receiver) {
    auto services = ModelServices::shared();
    auto ra = services ? services->ra() : nullptr;
    if (!ra || !ident || !receiver) return;
    ra->loadIcon(ident, std::move(receiver));
}

void RUtils::loadIconWithId(uint32_t id, const ZDRIdentArgs& args, std::shared_ptr<IconReceiver> receiver) {
    loadIconWithIdentArg(ZDRIdent32WithArgs::make(id, args), std::move(receiver));
}
