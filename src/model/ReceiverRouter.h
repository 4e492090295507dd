#pragma once
#include <memory>
#include "engine/storage/ZDRStorage.h"
#include "model/Receivers.h"

// The engine's delegate for the resource access's asynchronous loads: it routes each result, by resource
// id, to the one receiver method of that kind that the resource's row in the resource table names (its
// deliverer, ResourceDeliverer.h), at once, on the engine thread of the callback. It keeps no
// state, so one shared instance serves every resource access (and the engine, which keeps the delegate of a
// request until its last delivery, never keeps a resource access alive).
//
// The receiver travels with the request as its final recipient (wrap() makes it). A result for a resource
// without a route, or a receiver of another kind than the route needs, calls nothing (the second is logged).
// A record of another class than the receiver expects reaches its error method with a storage error 100100.
class ReceiverRouter : public ZDRResourcesDelegate {
public:
    static std::shared_ptr<ReceiverRouter> shared();
    static ZDRRecipient wrap(std::shared_ptr<Receiver> receiver) { return std::static_pointer_cast<void>(std::move(receiver)); }
    static std::shared_ptr<Receiver> unwrap(const ZDRRecipient& recipient) {
        return std::static_pointer_cast<Receiver>(recipient);
    }

    bool resourceLoaded(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key, const ZDRObjectPtr& object,
                        bool hasFollowUp, const ZDRRecipient& recipient) override;
    bool resourceLoadFailed(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                            const platform::ErrorPtr& error, const ZDRRecipient& recipient) override;
    bool resourceLoadProgress(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key, float progress,
                              uint32_t loadedBytes, uint32_t totalBytes, const ZDRRecipient& recipient) override;
    bool resourceLoadCancelled(uint32_t resourceId, uint32_t domainId, const ZDRIdentPtr& key,
                               const ZDRRecipient& recipient) override;
    bool resourceLoadCancelFailed(uint32_t, uint32_t, const ZDRIdentPtr&, const platform::ErrorPtr&,
                                  const ZDRRecipient&) override {
        return true;  // dropped
    }
    bool resourceLoadedAll(uint32_t resourceId, uint32_t domainId, const ZDRObjectsByKey& objects,
                           const ZDRRecipient& recipient) override;
    bool resourceLoadAllFailed(uint32_t resourceId, uint32_t domainId, const platform::ErrorPtr& error,
                               const ZDRRecipient& recipient) override;
    bool resourceLoadedBulk(uint32_t resourceId, uint32_t domainId, const ZDRObjectsByKey& objects,
                            const std::vector<ZDRIdentPtr>& keysWithFollowUp, const ZDRErrorByKey& keyErrors,
                            const ZDRRecipient& recipient) override;

    // The 32-bit id of a key (without variant arguments); 0 for keys that have none.
    static uint32_t id32Of(const ZDRIdent& key);
};
