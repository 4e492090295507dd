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
    // The locale kept for it across starts (German amounts with a decimal comma).
    EXPECT_EQ(loc().localeIdentifier().value_or(""), "de_DE");
    EXPECT_EQ(loc().locale().identifier(), "de_DE");
    EXPECT_EQ(loc().localizedStringForKey("error"), "Fehler");
    // Another shop the list does not offer is no language of the profile's.
    loc().setLocaleIdentifier(std::nullopt);
    delegate->setLanguageWithShopId(99);
    readProfile();
    EXPECT_FALSE(loc().localeIdentifier());
}

// The selected shop's locale is kept across starts ("shopLocale", by the shop's id), so that a shop the list no
// longer offers keeps its country (the Austrian shop stays Austrian, not German as its language's home). Only the
// profile's own shop keeps one: a shop tried in the start flow and left keeps none, and the shop chosen after it
// speaks its own locale, not the first one's; an entry of another shop, or a damaged one, is not taken.
TEST_F(ShopLocaleTest, TheSelectedShopsLocaleIsKeptAcrossStarts) {
    auto delegate = launch();
    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
        if (id == 1) return Shop(1, "Demo-Shop", "de", "DE", "demoShop");
        if (id == 2) return Shop(2, "Boutique", "fr", "CH", "demoShop");
        if (id == 3) return Shop(3, "Werkstatt", "de", "AT", "demoShop");
        return std::nullopt;
    });
    auto kept = [] { return platform::UserDefaults::standard()->dictionaryForKey(AppDelegate::kShopLocaleKey); };
    // A first start: the Austrian shop tried and left, the French one chosen; nothing is kept before a shop is the
    // profile's.
    delegate->setLanguageWithShopId(3);
    readProfile();
    EXPECT_EQ(loc().localeIdentifier().value_or(""), "de_AT");
    delegate->setLanguageWithShopId(2);
    readProfile();
    EXPECT_EQ(loc().localeIdentifier().value_or(""), "fr_CH");
    EXPECT_FALSE(kept());
    // Its sync selects the Austrian shop after all: its locale is kept, one entry.
    delegate->setSelectedShopId(3);
    readProfile();
    ASSERT_TRUE(kept());
    EXPECT_EQ(*kept(), (platform::Value::Dictionary{{"3", platform::Value("de_AT")}}));
    // A shop switch tried in the flow (the German shop) and left: the Austrian shop's entry stays.
    delegate->setLanguageWithShopId(1);
    readProfile();
    EXPECT_EQ(*kept(), (platform::Value::Dictionary{{"3", platform::Value("de_AT")}}));
    delegate->setLanguageWithShopId(3);
    readProfile();

    // The server drops the Austrian shop; later starts under what the defaults hold.
    delegate->setSelectableShops([](uint32_t id) -> std::optional<Shop> {
        if (id == 1) return Shop(1, "Demo-Shop", "de", "DE", "demoShop");
        return std::nullopt;
    });
    struct Case {
        const char* what;
        std::optional<platform::Value> entry;
        const char* identifier;
    } cases[] = {
        {"the kept locale", std::nullopt, "de_AT"},
        {"a shop of no country: its bare language", platform::Value(platform::Value::Dictionary{{"3", platform::Value("de")}}), "de"},
        {"another shop's entry", platform::Value(platform::Value::Dictionary{{"1", platform::Value("de_CH")}}), "de_DE"},
        {"an entry of another language", platform::Value(platform::Value::Dictionary{{"3", platform::Value("fr_FR")}}), "de_DE"},
        {"a damaged entry", platform::Value(platform::Value::Dictionary{{"3", platform::Value(int64_t(7))}}), "de_DE"},
        {"an entry that is no locale", platform::Value(platform::Value::Dictionary{{"3", platform::Value("de_at;x")}}), "de_DE"},
        {"no dictionary", platform::Value("de_AT"), "de_DE"},
    };
    for (const auto& c : cases) {
        if (c.entry) platform::UserDefaults::standard()->setObject(*c.entry, AppDelegate::kShopLocaleKey);
        loc().setLocaleIdentifier(std::nullopt);  // a new start: the device's language
        delegate->setLanguageWithShopId(3);
        readProfile();
        EXPECT_EQ(loc().localeIdentifier().value_or(""), c.identifier) << c.what;
    }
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
