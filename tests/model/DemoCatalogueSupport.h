#pragma once
#include <gtest/gtest.h>
#include <memory>
#include "AggregateTestSupport.h"
#include "ModelTestSupport.h"
#include "model/AggregateObject.h"
#include "platform/ThreadChecker.h"

namespace modeltest {

// The demo shop's catalogue synced into a fresh resource access, with model services that answer with it: the
// ground of the tests that read aggregates of the real catalogue. A fixture derives from it beside its test
// base and calls syncDemoCatalogue() in SetUp; the members keep the names the tests use.
class SyncedDemoCatalogue {
protected:
    class Services : public aggregatetest::AggregateTestServices {
    public:
        std::shared_ptr<ResourceAccess> access;
        std::shared_ptr<ResourceAccess> ra() override { return access; }
    };

    // Syncs the demo shop; its resource access and shop record then serve the aggregates.
    void syncDemoCatalogue() {
        access = shop.open(nullptr, demo::kDemoShopId);
        log.clear();
        ASSERT_TRUE(access.ra->syncWithShopId(demo::kDemoShopId));
        ASSERT_TRUE(log.waitForEnd());
        services->access = access.ra;
        {
            // The fixture reads the synced shop record itself, as the store calls' thread would.
            platform::threadcheck::MainThreadWaitAllowance reading("SyncedDemoCatalogue shop record");
            services->shop = access.ra->loadShop();
        }
        ASSERT_NE(services->shop, nullptr);
        AggregateLoads::setShared(AggregateLoads::overStore(services));  // the resource access
    }

    ModelEnvironment env;
    DemoShop shop;
    NotificationLog log;
    DemoShop::Access access;
    std::shared_ptr<Services> services = std::make_shared<Services>();
    ScopedModelServices scoped{services};
    ScopedAggregateContext scopedContext{AggregateContext::overStore(services)};
};

}  // namespace modeltest
