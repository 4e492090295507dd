// The remote user read again after a sync of the user data both ways: a read that fails leaves the logged-in
// user as it is.
#include <gtest/gtest.h>
#include "ShellFixture.h"
#include "engine/storage/ZDRStorage.h"
#include "model/ModelClasses.h"
#include "model/RUser.h"
#include "model/ResourceAccessCalls.h"
#include "model/ResourceAccessConfigImpl.h"
#include "model/ResourceIds.h"
#include "platform/ClassRegistry.h"
#include "platform/RunLoop.h"
#include "support/LogCapture.h"

namespace {

// The resource configuration of a shop whose user data are synchronised both ways.
class UserSyncedBothWaysConfig : public ResourceAccessConfigImpl {
public:
    bool isBidiSynchronized() const override { return true; }
};

class RemoteUserReloadTest : public shelltest::DelegateFixture {
protected:
    void SetUp() override {
        DelegateFixture::SetUp();
        platform::ClassRegistry::shared().add<UserSyncedBothWaysConfig>("ResourceAccessConfigImpl");
    }
    void TearDown() override {
        DelegateFixture::TearDown();
        platform::ClassRegistry::shared().unregisterClass("ResourceAccessConfigImpl");
        registerModelClasses();
    }
};

TEST_F(RemoteUserReloadTest, AnUnreadableStoredUserDoesNotLogTheUserOutAfterASync) {
    auto app = launch();
    settleStoreCalls();
    app->prepareResourceAccess();
    settleStoreCalls();
    ASSERT_TRUE(app->isBidiSynchronized());
    // The start-up flow's first turn (no shop chosen yet) runs before the user logs in.
    platform::RunLoop::main()->runPending();
    {
        platform::threadcheck::MainThreadWaitAllowance loading("RemoteUserReloadTest user load");
        app->loadRUser();
    }
    auto user = app->rUser();
    ASSERT_TRUE(user);
    user->setSessionId(ZDRData::copyOf(std::string_view("s-1")));
    user->setName(std::string("Kim"));
    settleStoreCalls();

    // The stored record is replaced by one this installation cannot decrypt.
    auto access = app->ra();
    ASSERT_TRUE(access);
    access->calls().run([](ResourceAccess& store) {
        RUser other;
        other.setName(std::string("Other"));
        auto storage = store.resourceManager()->storageFacade();
        EXPECT_TRUE(storage->storeInstanceSynchronously(kResourceUser, store.domainIdForResourceId(kResourceUser),
                                                        ZDRIdent32::make(0), other, std::string("a foreign key")));
    });
    settleStoreCalls();

    testsupport::LogCapture logs;
    ASSERT_TRUE(user->sessionId());
    app->syncDidFinishSuccessfullyWithShopId(app->shopId());
    // The reload ends either way: the failure logged, or the user replaced by a logged-out one.
    ASSERT_TRUE(platform::RunLoop::runUntil(
        [&] { return logs.contains("The stored user could not be read") || !user->sessionId(); }));
    EXPECT_TRUE(logs.contains("the user in use is kept"));
    EXPECT_EQ(app->rUser(), user);
    EXPECT_EQ(user->sessionId(), ZDRData::copyOf(std::string_view("s-1")));
    EXPECT_EQ(user->name(), "Kim");
}

}  // namespace
