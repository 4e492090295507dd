// A shop's locale: once a shop is chosen, its prices, numbers and dates are formatted in the shop's own
// "language_COUNTRY" whichever road set it (the language switch at every start and in the flow, the shop switch
// after a sync), and its texts come from its language's tables, falling back to English.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include "ShellFixture.h"
#include "foundation/ZDRLocalization.h"
#include "model/User.h"
#include "platform/Bundle.h"
#include "platform/Locale.h"
#include "platform/ThreadChecker.h"
#include "platform/UserDefaults.h"
#include "platform/ui/URLNavigator.h"
#include "shell/AppDelegate.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

class ShopLocaleTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerClassesUpToShell();
        platform::UserDefaults::resetStandard();
    }
    void TearDown() override {
        if (delegate_) delegate_->applicationWillTerminate();
        loc().setBundle(nullptr);
        loc().setLocaleIdentifier(std::nullopt);
        platform::UserDefaults::resetStandard();
    }
    std::shared_ptr<AppDelegate> launch() {
        navigator_ = std::make_unique<platform::URLNavigator>();
        delegate_ = std::make_shared<AppDelegate>(navigator_.get());
        EXPECT_TRUE(delegate_->applicationDidFinishLaunching());
        // The demo's two shops: the German shop in Germany, the French one in Switzerland.
        delegate_->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
            if (id == 1) return Shop(1, "Demo-Shop", "de", "DE", "demoShop");
            if (id == 2) return Shop(2, "Boutique", "fr", "CH", "demoShop");
            return std::nullopt;
        });
        return delegate_;
    }
    // The profile's own read-back (the main loop stays still meanwhile).
    void readProfile() {
        platform::threadcheck::MainThreadWaitAllowance readBack("ShopLocaleTest reads the profile back");
        ASSERT_TRUE(delegate_->lUser());
    }
    static ZDRLocalization& loc() { return ZDRLocalization::sharedLocalization(); }

    testsupport::TempDataDirectory data_{"shopclient-shoplocale"};
    std::unique_ptr<platform::URLNavigator> navigator_;
    std::shared_ptr<AppDelegate> delegate_;
};

// Every road to a shop ends in the same locale: the first start's shop switch after its sync, the language
// switch of every later start and of the flow, and going back and forth between the shops. Before, the
// language switch set the bare language, which formats the German shop's prices as Swiss ones ("89.99")
// until the next sync of another shop gave "89,99".
TEST_F(ShopLocaleTest, EveryRoadToAShopGivesItsOwnLocale) {
    auto delegate = launch();
    struct Step {
        const char* road;
        bool select;
        uint32_t shopId;
        const char* identifier;
        const char* money;  // 1234.5 in the locale's decimal style with two fraction digits
    } steps[] = {
        {"first start's sync selects the German shop", true, 1, "de_DE", "1.234,50"},
        {"a later start sets the selected shop's language", false, 1, "de_DE", "1.234,50"},
        {"the flow's language first, to the French shop", false, 2, "fr_CH", "1\u202f234,50"},
        {"its sync selects it", true, 2, "fr_CH", "1\u202f234,50"},
        {"back to the German shop by the language switch", false, 1, "de_DE", "1.234,50"},
        {"an unknown shop changes nothing", false, 99, "de_DE", "1.234,50"},
    };
    for (const auto& step : steps) {
        if (step.select)
            delegate->setSelectedShopId(step.shopId);
        else
            delegate->setLanguageWithShopId(step.shopId);
        readProfile();
        EXPECT_EQ(loc().localeIdentifier().value_or(""), step.identifier) << step.road;
        EXPECT_EQ(delegate->locale().identifier(), step.identifier) << step.road;
        platform::NumberFormatter money(platform::NumberFormatter::Style::Decimal, delegate->locale());
        money.setMinimumFractionDigits(2);
        money.setMaximumFractionDigits(2);
        EXPECT_EQ(money.format(1234.5), step.money) << step.road;
    }
    // The language switch keeps the selected shop; the profile holds the shop's language.
    EXPECT_EQ(delegate->shopId(), 2u);
    EXPECT_EQ(delegate->language(), "de");
    // The regional identifier reads the language's table of the demo bundle (which has de.lproj only).
    EXPECT_EQ(loc().localizedStringForKey("error"), "Fehler");
}

// The profile's shop that the shop list no longer offers (the server dropped it, the user kept it): a later start's
// language switch gives the language the profile kept for it, as its catalogue is, not the device's; before, it
// changed nothing and the screens spoke the device's language over the German catalogue.
TEST_F(ShopLocaleTest, AShopTheListNoLongerOffersSpeaksTheProfilesLanguage) {
    auto delegate = launch();
    delegate->setSelectedShopId(1);
    readProfile();
    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
        if (id == 2) return Shop(2, "Boutique", "fr", "CH", "demoShop");
        return std::nullopt;
    });
    loc().setLocaleIdentifier(std::nullopt);  // a new start: the device's language
    delegate->setLanguageWithShopId(1);
    readProfile();
    // The profile keeps no country: the language is written as at home (German amounts with a decimal comma).
    EXPECT_EQ(loc().localeIdentifier().value_or(""), "de_DE");
    EXPECT_EQ(loc().locale().identifier(), "de_DE");
    EXPECT_EQ(loc().localizedStringForKey("error"), "Fehler");
    // Another shop the list does not offer is no language of the profile's.
    loc().setLocaleIdentifier(std::nullopt);
    delegate->setLanguageWithShopId(99);
    readProfile();
    EXPECT_FALSE(loc().localeIdentifier());
}

// The texts of a regional code: its language's table, else English; a key no table of that language has is
// the key (there is no per-key fallback); a resource in a folder named after the language in English is found
// for the regional code as for the bare one.
TEST_F(ShopLocaleTest, ARegionalCodeFindsItsLanguagesTablesAndFolders) {
    testsupport::TempDir dir("shoplocale-bundle");
    auto put = [&](const std::string& name, const std::string& content) {
        std::filesystem::create_directories(std::filesystem::path(dir.path() + "/" + name).parent_path());
        std::ofstream(dir.path() + "/" + name) << content;
    };
    put("en.lproj/Localizable.strings", "\"basket\" = \"Basket\";\n\"total\" = \"Total\";\n");
    put("de.lproj/Localizable.strings", "\"basket\" = \"Warenkorb\";\n");
    put("German.lproj/imprint.html", "<p>Impressum</p>");
    testsupport::LogCapture quiet;
    loc().setBundle(std::make_shared<platform::Bundle>(dir.path()));
    struct Case {
        const char* code;
        const char* basket;
        const char* total;
        bool imprint;
    } cases[] = {
        {"de", "Warenkorb", "total", true},
        {"de_DE", "Warenkorb", "total", true},
        {"de_CH", "Warenkorb", "total", true},
        {"fr_CH", "Basket", "Total", false},  // no French table: English
        {"it", "Basket", "Total", false},
    };
    for (const auto& c : cases) {
        loc().setLocaleIdentifier(std::string(c.code));
        EXPECT_EQ(loc().localizedStringForKey("basket"), c.basket) << c.code;
        EXPECT_EQ(loc().localizedStringForKey("total"), c.total) << c.code;
        EXPECT_EQ(loc().pathForResource("imprint", "html").has_value(), c.imprint) << c.code;
    }
}

}  // namespace
