#pragma once
// A test of the store calls' users with main-thread waits checked: a demo shop's resource access over one binding,
// opened again as after a restart (what was queued is written first), and the rules broken meanwhile.
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ModelTestSupport.h"
#include "PositionTestSupport.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceManagerBinding.h"
#include "platform/RunLoop.h"
#include "platform/ThreadChecker.h"

namespace modeltest {

// While it lives, a wait of the main thread on the stores fails, and each broken rule is kept in `broken`.
class MainThreadWaitsFailing {
public:
    explicit MainThreadWaitsFailing(std::vector<std::string>& broken) : before_(platform::threadcheck::mainThreadWaitsFail()) {
        platform::threadcheck::setFailureHandler([&broken](const char* rule, const char*, int) { broken.emplace_back(rule); });
        platform::threadcheck::setMainThreadWaitsFail(true);
    }
    ~MainThreadWaitsFailing() {
        platform::threadcheck::setMainThreadWaitsFail(before_);
        platform::threadcheck::setFailureHandler({});
    }
    MainThreadWaitsFailing(const MainThreadWaitsFailing&) = delete;
    MainThreadWaitsFailing& operator=(const MainThreadWaitsFailing&) = delete;

private:
    const bool before_;
};

class CheckedStoresFixture : public ::testing::Test {
protected:
    void SetUp() override {
        positiontest::TestArticlePosition::registerKind();
        reopen();
        // Nothing here may wait on the stores from the main thread.
        waitsChecked.emplace(broken);
    }
    void TearDown() override {
        waitsChecked.reset();
        if (access.ra) access.ra->shutDown();
        Position::unregisterKind(Position::kArticlePositionKind);
    }
    // A new resource access over the same stores, as after a restart; what was queued is written first.
    void reopen() {
        platform::threadcheck::MainThreadWaitAllowance restarting("CheckedStoresFixture restart");
        if (access.ra) access.ra->shutDown();
        access = shop.open(binding);
    }
    // The same with a resource access of the test's own kind (e.g. one that refuses writes), made like the
    // application's over the same stores.
    template <class OwnAccess>
    std::shared_ptr<OwnAccess> reopenWith(const char* site) {
        platform::threadcheck::MainThreadWaitAllowance restarting(site);
        if (access.ra) access.ra->shutDown();
        access = {};
        access.domains = std::make_shared<DefaultShopDomainModel>(makeResourceAccessConfig());
        auto [single, bulk] = ResourceAccess::resourceURLTemplates(shop.base() + "/local/resource?");
        ResourceAccess::Options options;
        options.binding = binding;
        auto own = std::make_shared<OwnAccess>(access.domains, makeResourceAccessConfig(), 20);
        own->start(shop.base() + "/sync?", single, bulk, options);
        own->initializeDomains();
        access.ra = own;
        return own;
    }
    // Every store call queued so far has run and its answer (and any call that answer queued) has come in.
    void answered() {
        for (int round = 0; round < 10; ++round) {
            ASSERT_TRUE(platform::RunLoop::runUntil([&] { return access.ra->calls().pending() == 0; }));
            // An answer may post a follow-up (a retry) that queues another store call only on a later turn.
            for (int turn = 0; turn < 100 && platform::RunLoop::main()->runPending() > 0; ++turn) {
            }
            if (access.ra->calls().pending() == 0) return;
        }
        FAIL() << "store calls kept coming";
    }

    ModelEnvironment env;
    DemoShop shop;
    std::shared_ptr<ResourceManagerBinding> binding = std::make_shared<ResourceManagerBinding>();
    DemoShop::Access access;
    std::vector<std::string> broken;
    std::optional<MainThreadWaitsFailing> waitsChecked;
};

}  // namespace modeltest
