#pragma once
// The account screens' tests: the demo catalogue's fixture, and showing a screen over the running application as a
// screen opened from one of its tabs is shown.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include "config/ConfigHost.h"
#include "config/ZDRShopConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRIdent.h"
#include "model/ArticlePosition.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "model/ShoppingList.h"
#include "model/UserLists.h"
#include "platform/ui/UIViewController.h"
#include "platform/ui/UIWindow.h"
#include "screens/DemoCatalogueFixture.h"
#include "toolkit/ListShopConfig.h"

namespace screenstest {

class AccountScreensFixture : public DemoCatalogueFixture {
protected:
    // Presents the controller, unanimated, over the application's topmost screen (what that screen presents, and so
    // on). The main loop is not run: what the presentation posts waits for the caller.
    void presentOnTop(const std::shared_ptr<platform::UIViewController>& controller) {
        topmost()->presentViewController(controller, false);
    }
    // The application's topmost screen: the root, or what it presents, and so on.
    std::shared_ptr<platform::UIViewController> topmost() {
        auto top = delegate->window()->rootViewController();
        while (top->presentedViewController()) top = top->presentedViewController();
        return top;
    }
    // A list of the user's, stored, with these (article id, quantity) positions.
    std::shared_ptr<ShoppingList> storedList(const std::string& name, std::vector<std::pair<uint32_t, uint32_t>> positions,
                                             bool readOnly = false) {
        auto list = std::make_shared<ShoppingList>(name);
        for (auto [id, quantity] : positions) list->updatePositionQuantityWithPosition(std::make_shared<ArticlePosition>(id, quantity));
        list->setReadOnly(readOnly);
        delegate->userLists()->storeShoppingList(list);
        return list;
    }
    // Stores a shop record with these currencies in the shop's domain, as a sync of the shop writes one; the
    // application reads it at the next sync's end.
    void storeShopRecordWithCurrencies(std::vector<RCurrency> currencies) {
        platform::threadcheck::MainThreadWaitAllowance writing("account screens' test: a shop record");
        auto access = delegate->ra();
        const uint32_t domain = access->domainIdForResourceId(kResourceShop);
        ASSERT_TRUE(access->resourceManager()->storageFacade()->storeInstanceSynchronously(
            kResourceShop, domain, ZDRIdent32::make(domain), RShop(std::move(currencies), {}, {1}, {})));
    }
    // The ISO codes of the shop record the application holds, each followed by a blank.
    std::string heldCurrencyIsos() {
        std::string held;
        auto shop = delegate->heldRShop();
        for (const auto& c : shop && shop->currencies() ? *shop->currencies() : std::vector<RCurrency>{})
            held += c.iso() + " ";
        return held;
    }
    // The user's lists read from the store again, as a load does: the lists held then are new copies.
    void readListsAgain() {
        auto lists = delegate->userLists();
        lists->loadShoppingLists();
        ASSERT_TRUE(platform::RunLoop::runUntil([&] { return !lists->isLoadingShoppingLists(); }, std::chrono::seconds(5)));
    }
    // The screens read their shop settings from a shop configuration whose body is `body`, written into a folder
    // of its own below the test's temporary folder; with `extends` ("demoShop"), over that demo configuration.
    void useShopBody(const std::string& folder, const std::string& body, const std::string& extends = {}) {
        struct Host : config::ConfigHost {
            std::optional<std::string> localUserShopConfig() override { return std::string("fixture"); }
            std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
            std::string syncMessageFromError(const platform::Error*) override { return {}; }
        };
        const auto dir = std::filesystem::path(::testing::TempDir()) / folder;
        std::filesystem::create_directories(dir);
        const auto demoFolder = std::filesystem::path(SHOPCLIENT_SOURCE_DIR) / "data" / "demo";
        std::ofstream(dir / "fixture.xml") << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop"
                                           << (extends.empty() ? std::string() : " extends=\"" + extends + "\"")
                                           << "><body>\n" << body << "\n</body></shop>\n";
        // The configuration holds its host weakly: the fixture keeps it.
        shopHost_ = std::make_shared<Host>();
        auto made = std::make_shared<config::ZDRShopConfig>(shopHost_,
                                                            [dir, demoFolder](const std::string& file) -> std::optional<std::string> {
                                                                for (const auto& place : {dir, demoFolder}) {
                                                                    auto path = place / file;
                                                                    if (std::filesystem::exists(path)) return path.string();
                                                                }
                                                                return std::nullopt;
                                                            });
        ASSERT_FALSE(made->lastError());
        ListShopConfig::set(made);
    }
    void TearDown() override {
        ListShopConfig::set(nullptr);
        DemoCatalogueFixture::TearDown();
    }

private:
    std::shared_ptr<config::ConfigHost> shopHost_;
};

}  // namespace screenstest
