#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include "platform/Error.h"

// How the engine reports a sync to the application (its resource access). willSync comes on the thread that
// started the sync, everything else on the exchange's "sync_read" thread.
class ZDRSyncDelegate {
public:
    virtual ~ZDRSyncDelegate() = default;
    // reason: 0 an update, 1 a commit was interrupted, 2 a domain has no usable data (type 1: a full sync).
    virtual void willSyncWithType(int syncType, const std::vector<uint32_t>& domainIds, int reason) = 0;
    virtual void doesSyncWithType(int syncType, const std::vector<uint32_t>& domainIds, uint32_t changeCount) = 0;
    virtual void setSyncProgress(float progress, const std::vector<uint32_t>& domainIds) = 0;
    // The last domain's objects are stored; its indexes and transaction are about to be committed.
    virtual void syncDataAvailable(const std::vector<uint32_t>& domainIds) = 0;
    virtual void syncFinished(const std::vector<uint32_t>& domainIds) = 0;
    // domainIds: the domains of the exchange that were not committed.
    virtual void syncFailedWithError(const platform::ErrorPtr& error, const std::vector<uint32_t>& domainIds) = 0;
};

// A delegate held weakly: the engine does not keep the application's object alive, and reports to it after
// it has gone go nowhere.
class ZDRWeakSyncDelegate final : public ZDRSyncDelegate {
public:
    explicit ZDRWeakSyncDelegate(std::weak_ptr<ZDRSyncDelegate> target) : target_(std::move(target)) {}
    // A proxy already is one: it is used as it is.
    static std::shared_ptr<ZDRSyncDelegate> wrap(const std::shared_ptr<ZDRSyncDelegate>& delegate) {
        if (!delegate || dynamic_cast<ZDRWeakSyncDelegate*>(delegate.get())) return delegate;
        return std::make_shared<ZDRWeakSyncDelegate>(delegate);
    }
    void willSyncWithType(int t, const std::vector<uint32_t>& d, int r) override {
        if (auto s = target_.lock()) s->willSyncWithType(t, d, r);
    }
    void doesSyncWithType(int t, const std::vector<uint32_t>& d, uint32_t c) override {
        if (auto s = target_.lock()) s->doesSyncWithType(t, d, c);
    }
    void setSyncProgress(float p, const std::vector<uint32_t>& d) override {
        if (auto s = target_.lock()) s->setSyncProgress(p, d);
    }
    void syncDataAvailable(const std::vector<uint32_t>& d) override {
        if (auto s = target_.lock()) s->syncDataAvailable(d);
    }
    void syncFinished(const std::vector<uint32_t>& d) override {
        if (auto s = target_.lock()) s->syncFinished(d);
    }
    void syncFailedWithError(const platform::ErrorPtr& e, const std::vector<uint32_t>& d) override {
        if (auto s = target_.lock()) s->syncFailedWithError(e, d);
    }

private:
    std::weak_ptr<ZDRSyncDelegate> target_;
};
