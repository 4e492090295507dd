// Selectable shops and data domains: reading the shop configurations record, the shop list against the stored
// keys, names of configuration files from the server, the automatic choice, and the domain lookups.
#include <gtest/gtest.h>
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/ResourceAccessConfigImpl.h"
#include "model/ResourceIds.h"
#include "model/User.h"
#include "platform/Locale.h"
#include "shell/RShopConfiguration.h"
#include "shell/ShopConfigurationModel.h"
#include "support/VectorWriter.h"
#include "webservice/TypesSchema.h"
#include "ShellTestSupport.h"

using namespace shelltest;

namespace {

struct Entry {
    int32_t domainId;
    uint8_t type;
    std::string country, language, name;
    std::optional<std::string> shopConfig;
};

std::vector<uint8_t> recordBytes(const std::vector<Entry>& entries) {
    testsupport::VectorWriter w;
    w.writeByte(uint8_t(entries.size()));
    for (const auto& e : entries) {
        w.writeInt(e.domainId);
        w.writeByte(e.type);
        w.write1BString(std::string_view(e.country));
        w.write1BString(std::string_view(e.language));
        w.write1BString(std::string_view(e.name));
        w.writeByte(e.shopConfig ? 1 : 0);
        if (e.shopConfig) w.write1BString(std::string_view(*e.shopConfig));
    }
    return w.data;
}

std::shared_ptr<RShopConfigurationList> record(const std::vector<Entry>& entries) {
    auto bytes = recordBytes(entries);
    RRawRecord raw(ZDRData::copyOf(std::span<const uint8_t>(bytes)));
    return RShopConfigurationList::fromRecord(&raw);
}

// The services the model reads: the local user and the shop configuration.
class Services : public ConfiguredShop {
public:
    std::shared_ptr<User> lUser() override { return user; }
    std::shared_ptr<User> user = std::make_shared<User>();
};

class ShopConfigurationModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto environment = std::make_shared<UserEnvironment>();
        environment->save = [](const User&) { return true; };
        User::setEnvironment(environment);
        services->write("shop", "");
    }
    void TearDown() override {
        User::setEnvironment(nullptr);
        platform::Locale::resetCurrent();
        platform::Locale::setPreferredLanguages({});
    }
    std::shared_ptr<Services> services = std::make_shared<Services>();
    ScopedModelServices installed{services};
    ShopConfigurationModel model{std::make_shared<ResourceAccessConfigImpl>()};
};

TEST_F(ShopConfigurationModelTest, RecordReadAndDescribed) {
    auto list = record({{1, 0, "CH", "de", "Demo", std::string("demoShop")}, {900, 1, "", "", "Shared", std::nullopt}, {5, 7, "", "", "", std::nullopt}});
    ASSERT_TRUE(list);
    ASSERT_EQ(list->shopConfigurations().size(), 3u);
    auto shop = list->shopConfigurations()[0]->shop();
    ASSERT_TRUE(shop);
    EXPECT_EQ(shop->shopId, 1u);
    EXPECT_EQ(shop->country, "CH");
    EXPECT_EQ(shop->language, "de");
    EXPECT_EQ(shop->shopConfig, "demoShop");
    EXPECT_FALSE(list->shopConfigurations()[1]->shop());
    EXPECT_NE(list->shopConfigurations()[0]->description().find(" domainId=1 type=0 countryCode=CH languageCode=de name=Demo shopConfig=demoShop"),
              std::string::npos);
    // Cut off anywhere: no record, never a crash.
    auto bytes = recordBytes({{1, 0, "CH", "de", "Demo", std::string("demoShop")}});
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        RRawRecord raw(ZDRData::copyOf(std::span<const uint8_t>(bytes.data(), cut)));
        EXPECT_FALSE(RShopConfigurationList::fromRecord(&raw)) << cut;
    }
    EXPECT_THROW(list->shopConfigurations()[0]->writeToWriter(*std::make_unique<testsupport::VectorWriter>()), platform::Exception);
}

TEST_F(ShopConfigurationModelTest, ShopListAgainstTheStoredKeys) {
    EXPECT_TRUE(model.needUpdate());
    // A shared domain and no shops: nothing to choose, the shared domain is known.
    auto sharedOnly = record({{900, 1, "", "", "Shared", std::nullopt}, {901, 2, "", "", "User", std::nullopt}});
    model.updateIfRequiredWithShopConfigurations(sharedOnly.get());
    EXPECT_TRUE(model.needUpdate());
    EXPECT_EQ(model.sharedSyncDomainId(), 900u);
    EXPECT_EQ(model.userSyncDomainId(), 901u);

    auto two = record({{1, 0, "DE", "de", "Demo", std::string("demoShop")}, {2, 0, "CH", "fr", "Démo", std::string("demoShop")}});
    EXPECT_TRUE(model.updateIfRequiredWithShopConfigurations(two.get()));  // the keys change
    EXPECT_EQ(services->user->shopKeys().size(), 2u);
    ASSERT_EQ(model.selectableShops().size(), 2u);
    EXPECT_FALSE(model.needUpdate());
    EXPECT_EQ(model.selectableShopForId(2)->language, "fr");
    EXPECT_FALSE(model.selectableShopForId(3));
    // The same list again: unchanged, the held list stays.
    EXPECT_FALSE(model.updateIfRequiredWithShopConfigurations(two.get()));
    EXPECT_EQ(model.selectableShops().size(), 2u);
    // A shop renamed at the server keeps its keys: no question to the user, but the shops to choose from (and
    // the account's shop row) name it as the server now does, not as the list read first did.
    auto renamed = record({{1, 0, "DE", "de", "Werkzeug-Shop", std::string("demoShop")},
                           {2, 0, "CH", "fr", "Démo", std::string("demoShop")}});
    EXPECT_FALSE(model.updateIfRequiredWithShopConfigurations(renamed.get()));
    ASSERT_TRUE(model.selectableShopForId(1));
    EXPECT_EQ(model.selectableShopForId(1)->name, "Werkzeug-Shop");
    EXPECT_EQ(model.selectableShops().front().name, "Werkzeug-Shop");
    // The chosen shop dropped from the list: asked when the keys change, and again with the same list while the
    // chosen shop is not in it (the user who said no once is not left in it without a way out); chosen anew among
    // the shops there are, the question ends.
    services->user->setSelectedShopId(1);
    auto withoutChosen = record({{2, 0, "CH", "fr", "Démo", std::string("demoShop")}});
    EXPECT_TRUE(model.updateIfRequiredWithShopConfigurations(withoutChosen.get()));
    EXPECT_TRUE(model.updateIfRequiredWithShopConfigurations(withoutChosen.get()));
    EXPECT_FALSE(model.selectableShopForId(1));
    services->user->setSelectedShopId(2);
    EXPECT_FALSE(model.updateIfRequiredWithShopConfigurations(withoutChosen.get()));
    EXPECT_TRUE(model.updateIfRequiredWithShopConfigurations(renamed.get()));
    ASSERT_EQ(model.selectableShops().size(), 2u);
    services->user->setSelectedShopId(User::kNoShop);
    // The check after a sync that can read no list (nothing stored, no network to fetch it): no change, so no
    // question to the user, and the shops to choose from and the profile's keys stay.
    EXPECT_FALSE(model.updateIfRequired());
    EXPECT_EQ(model.selectableShops().size(), 2u);
    EXPECT_EQ(services->user->shopKeys().size(), 2u);
    // No record at all: an empty list, which differs from the stored keys.
    EXPECT_TRUE(model.updateIfRequiredWithShopConfigurations(nullptr));
    EXPECT_TRUE(model.needUpdate());

    EXPECT_TRUE(model.updateIfRequiredWithShopId(2));
    EXPECT_FALSE(model.updateIfRequiredWithShopId(2));
    EXPECT_EQ(services->user->selectedShopId(), 2u);
}

// The name of a shop's configuration file comes from the server: only a plain name of a bundle file is used.
TEST_F(ShopConfigurationModelTest, ConfigurationNamesFromTheServer) {
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"demoShop", true},      {"demoBase", true},         {"../demo/demoShop", false}, {"/etc/passwd", false},
                 {"demoShop.xml", false}, {"missingShop", false},     {"demo Shop", false},        {"", false},
                 {"Info", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(ShopConfigurationModel::isAcceptableShopConfigName(c.name), c.accepted) << c.name;
        auto list = record({{1, 0, "DE", "de", "Demo", std::string(c.name)}});
        model.updateIfRequiredWithShopConfigurations(list.get());
        EXPECT_EQ(model.selectableShopForId(1)->shopConfig, c.accepted ? c.name : "") << c.name;
        model.updateIfRequiredWithShopConfigurations(nullptr);
    }
}

TEST_F(ShopConfigurationModelTest, AutomaticChoiceFromLanguageAndCountry) {
    struct Case {
        const char* name;
        const char* locale;
        std::vector<std::string> preferred;
        const char* flags;  // shop-scope booleans
        uint32_t expected;
    } cases[] = {
        {"LanguageAndCountry", "de_CH", {"de"}, "", 1},
        {"OtherFirstPreferredLanguage", "de_CH", {"en"}, "", kNoDomainId},
        // Linux lists preferred languages with their region (LANG=de_CH.UTF-8): the language part counts.
        {"RegionalPreferredLanguage", "de_CH", {"de-CH"}, "", 1},
        {"OtherRegionalPreferredLanguage", "de_CH", {"en-US"}, "", kNoDomainId},
        // LANGUAGE=fr over a locale of another language (a C locale is en_US): the preferred language decides
        // alone, the other language's country is not compared.
        {"PreferredLanguageOverAnotherLanguagesLocale", "en_US", {"fr"}, "", 2},
        {"FrenchFromFranceWhereTheCountryIsIgnored", "fr_FR", {"fr-FR"},
         R"(<boolean name="automaticallySelectedShopIsEqualToCountry" value="false"/>)", 2},
        {"NoCountryMatches", "de_AT", {"de"}, "", kNoDomainId},
        {"CountryIgnored", "de_AT", {"de"}, R"(<boolean name="automaticallySelectedShopIsEqualToCountry" value="false"/>)", 1},
        {"LanguageIgnored", "it_CH", {"it"}, R"(<boolean name="automaticallySelectedShopIsEqualToLanguage" value="false"/>)", 1},
        {"FrenchShop", "fr_CH", {"fr"}, "", 2},
    };
    auto shops = record({{1, 0, "CH", "de", "Demo", std::nullopt}, {2, 0, "ch", "FR", "Démo", std::nullopt}, {3, 0, "DE", "de", "DE", std::nullopt}});
    model.updateIfRequiredWithShopConfigurations(shops.get());
    for (const auto& c : cases) {
        services->write(std::string("shop") + c.name, c.flags);
        platform::Locale::setCurrent(platform::Locale(c.locale));
        platform::Locale::setPreferredLanguages(c.preferred);
        EXPECT_EQ(model.shopIdFromSelectableShops(), c.expected) << c.name;
    }
    // One shop is the choice whatever the device says.
    auto one = record({{7, 0, "FR", "fr", "Seul", std::nullopt}});
    model.updateIfRequiredWithShopConfigurations(one.get());
    EXPECT_EQ(model.shopIdFromSelectableShops(), 7u);
}

TEST_F(ShopConfigurationModelTest, DomainLookupsAndRequestContext) {
    EXPECT_EQ(model.configurationDomainId(), 0u);
    EXPECT_EQ(model.localDomainId(), 4711u);
    // Before a shop is current the catalogue's resources have no domain.
    EXPECT_EQ(model.domainIdForResourceId(9999), kNoDomainId);
    EXPECT_EQ(model.domainIdForResourceId(kResourceArticle), kNoDomainId);
    EXPECT_EQ(model.domainIdForResourceId(35), 4711u);  // a local resource
    EXPECT_EQ(model.syncDomainIdsForShopId(7), std::vector<uint32_t>{7});
    EXPECT_TRUE(model.syncDomainIdsForShopId(kNoDomainId).empty());
    EXPECT_EQ(model.privateSyncDomainIdForShopId(7), 7u);

    auto shops = record({{7, 0, "CH", "fr", "Démo", std::nullopt}});
    model.updateIfRequiredWithShopConfigurations(shops.get());
    auto context = model.requestContextForShopId(7);
    EXPECT_EQ(context->domainId(), 7);
    EXPECT_EQ(context->countryCode(), "CH");
    EXPECT_EQ(context->languageCode(), "fr");
    auto unknown = model.requestContextForShopId(8);
    EXPECT_EQ(unknown->domainId(), 8);
    EXPECT_FALSE(unknown->countryCode());
    EXPECT_NE(model.description().find("configurationDomainId=0 localDomainId=4711 privateSyncDomainId=-1"), std::string::npos);
}

}  // namespace
