/*
 * Passes each engine callback on to a handler found by resource id. The callbacks share the same
 * steps: turn the recipient back into a receiver, look up the deliverer, then call the entry for
 * that event if it is set. Callbacks about a single record also need a key; those for whole or
 * bulk results have none to test. The return value is true whether or not a handler ran, so the
 * engine cannot tell from it that a result was dropped.
 */
#include "model/ReceiverRouter.h"
#include "model/ResourceAccessConfigImpl.h"
#include "model/ResourceDelivery.h"

// Every result goes where the row of its resource in the resource table says (ResourceTableEntry::deliverer):
// a new record kind is one row, and the row does not compile without its deliverer.

std::shared_ptr<ReceiverRouter> ReceiverRouter::shared() {
    // A function static is built once even when the first calls come from several threads.
    static auto router = std::make_shared<ReceiverRouter>();
    return router;
}

uint32_t ReceiverRouter::id32Of(const ZDRIdent& key) { return delivery::id32Of(key); }

bool ReceiverRouter::resourceLoaded(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key, const ZDRObjectPtr& object,
                                    bool hasFollowUp, const ZDRRecipient& recipient) {
    // unwrap() is a static cast from void and checks no type. Receivers inherit Receiver
    // virtually, so the recipient must have been made by wrap(), which converts to Receiver first;
    // a derived pointer stored directly would be misread.
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    // Only the key is tested here: a null object is passed on to the deliverer as it is.
    if (holder && key && deliverer && deliverer->loaded) deliverer->loaded(*holder, resourceId, key, object, hasFollowUp);
    return true;
}

bool ReceiverRouter::resourceLoadFailed(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key,
                                        const platform::ErrorPtr& error, const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    if (holder && key && deliverer && deliverer->failed) deliverer->failed(*holder, resourceId, key, error);
    return true;
}

bool ReceiverRouter::resourceLoadProgress(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key, float progress,
                                          uint32_t loadedBytes, uint32_t totalBytes, const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    // Unlike loaded and failed, the progress and cancelled entries are not given the resource id.
    if (holder && key && deliverer && deliverer->progress)
        deliverer->progress(*holder, key, progress, loadedBytes, totalBytes);
    return true;
}

bool ReceiverRouter::resourceLoadCancelled(uint32_t resourceId, uint32_t, const ZDRIdentPtr& key,
                                           const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    if (holder && key && deliverer && deliverer->cancelled) deliverer->cancelled(*holder, key);
    return true;
}

bool ReceiverRouter::resourceLoadedAll(uint32_t resourceId, uint32_t, const ZDRObjectsByKey& objects,
                                       const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    // An empty map is still delivered, so the receiver learns that the load has ended.
    if (holder && deliverer && deliverer->all) deliverer->all(*holder, resourceId, objects);
    return true;
}

bool ReceiverRouter::resourceLoadAllFailed(uint32_t resourceId, uint32_t, const platform::ErrorPtr& error,
                                           const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    if (holder && deliverer && deliverer->allFailed) deliverer->allFailed(*holder, resourceId, error);
    return true;
}

bool ReceiverRouter::resourceLoadedBulk(uint32_t resourceId, uint32_t, const ZDRObjectsByKey& objects,
                                        const std::vector<ZDRIdentPtr>& keysWithFollowUp,
                                        const ZDRErrorByKey& keyErrors, const ZDRRecipient& recipient) {
    auto holder = unwrap(recipient);
    auto* deliverer = ResourceAccessConfigImpl::delivererFor(resourceId);
    // Records, keys with a follow-up and errors by key go out in one call, so a partly failed bulk
    // load reaches the deliverer as a single result.
    if (holder && deliverer && deliverer->bulk) deliverer->bulk(*holder, resourceId, objects, keysWithFollowUp, keyErrors);
    return true;
}
