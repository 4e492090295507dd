#include "shell/ShopConfigurationModel.h"
#include <algorithm>
#include <cstdio>
#include "config/ZDRShopConfig.h"
#include "engine/ZDRResourceManager.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/ModelServices.h"
#include "model/ResourceIds.h"
#include "model/ResourceAccess.h"
#include "model/User.h"
#include "platform/Bundle.h"
#include "platform/Locale.h"
#include "platform/Log.h"
#include "webservice/TypesSchema.h"

namespace {

bool equalsIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

ShopConfigurationModel::ShopConfigurationModel() : ShopConfigurationModel(makeResourceAccessConfig()) {}

ShopConfigurationModel::ShopConfigurationModel(std::shared_ptr<ResourceAccessConfigDelegate> config)
    : DefaultShopDomainModel(config), resourceConfig_(std::move(config)) {}

// ---- Selectable shops

bool ShopConfigurationModel::needUpdate() const {
    platform::MutexLock lock(shopsMutex_);
    return !selectableShops_ || selectableShops_->empty();
}

std::vector<Shop> ShopConfigurationModel::selectableShops() const {
    platform::MutexLock lock(shopsMutex_);
    return selectableShops_.value_or(std::vector<Shop>{});
}

std::optional<Shop> ShopConfigurationModel::selectableShopForId(uint32_t shopId) const {
    platform::MutexLock lock(shopsMutex_);
    if (selectableShops_)
        for (const auto& shop : *selectableShops_)
            if (shop.shopId == shopId) return shop;
    return std::nullopt;
}

bool ShopConfigurationModel::isAcceptableShopConfigName(const std::string& name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
    auto bundle = platform::Bundle::main();
    return bundle && bundle->pathForResource(name, "xml").has_value();
}

bool ShopConfigurationModel::updateIfRequiredWithShopConfigurations(const RShopConfigurationList* record) {
    auto services = ModelServices::shared();
    return updateIfRequiredWithShopConfigurations(record, services ? services->lUser() : nullptr);
}

bool ShopConfigurationModel::updateIfRequiredWithShopConfigurations(const RShopConfigurationList* record,
                                                                    const std::shared_ptr<User>& user) {
    std::vector<Shop> shops;
    if (record) {
        for (const auto& entry : record->shopConfigurations()) {
            if (auto shop = entry->shop()) {
                if (!shop->shopConfig.empty() && !isAcceptableShopConfigName(shop->shopConfig)) {
                    // The name came from the server: only a file of the bundle, named plainly, is read.
                    SC_LOG_WNG("shop " + std::to_string(shop->shopId) +
                               ": configuration name refused (not a plain name of a bundle file), the fallback is used");
                    shop->shopConfig.clear();
                }
                shops.push_back(std::move(*shop));
            } else if (entry->type() == RShopConfiguration::kUserSyncDomain) {
                setUserSyncDomainId(entry->domainId());
            } else if (entry->type() == RShopConfiguration::kSharedSyncDomain) {
                setSharedSyncDomainId(entry->domainId());
            }
        }
    }
    bool changed = false;
    platform::MutexLock lock(shopsMutex_);
    if (!user || !user->shopKeysAreEqualToShops(shops)) {
        if (user) user->updateShopKeys(shops);
        selectableShops_.reset();
        changed = true;
    }
    // The chosen shop is offered no more: the user who declined to choose anew once (the keys are the new ones
    // by then) is asked again after each sync, or would stay in a shop the server dropped with no question left
    // to lead to the shops there are.
    const uint32_t chosen = user ? user->selectedShopId() : User::kNoShop;
    auto isChosen = [chosen](const Shop& shop) { return shop.shopId == chosen; };
    if (chosen != User::kNoShop && !shops.empty() && std::none_of(shops.begin(), shops.end(), isChosen)) changed = true;
    // The same shops by id, language and country may come under new names (or with another configuration
    // file): the list read now is what the shop choice and the account show, no question asked. An empty one
    // replaces the held shops only when the keys changed above.
    if (!selectableShops_ || selectableShops_->empty() || !shops.empty()) selectableShops_ = std::move(shops);
    return changed;
}

bool ShopConfigurationModel::updateIfRequired() {
    std::shared_ptr<RShopConfigurations> stored;
    {
        platform::MutexLock lock(shopsMutex_);
        stored = std::move(listAfterSync_);
        listAfterSync_.reset();
    }
    if (!stored) {
        auto services = ModelServices::shared();
        auto access = services ? services->ra() : nullptr;
        stored = access ? access->loadShopConfigurationsSynchronously() : nullptr;
    }
    auto record = RShopConfigurationList::fromRecord(stored.get());
    if (!record) {
        SC_LOG_WNG(std::string("the shop list to check after the sync ") +
                   (stored ? "cannot be read" : "could not be loaded") + "; the shops held stay");
        return false;
    }
    return updateIfRequiredWithShopConfigurations(record.get());
}

bool ShopConfigurationModel::updateIfRequiredWithShopId(uint32_t shopId) {
    auto services = ModelServices::shared();
    auto user = services ? services->lUser() : nullptr;
    if (!user || user->selectedShopId() == shopId) return false;
    user->setSelectedShopId(shopId);
    return true;
}

// Automatic choice: one shop is the choice; otherwise the shop's language must be the device's language and
// its country the locale's (ignoring case), each unless the shop flags
// "automaticallySelectedShopIsEqualToLanguage" / "...ToCountry" are present and NO.
//
// The device's language is the first preferred language, by its language part: Linux lists it with its region
// ("fr-FR" from LANG=fr_FR.UTF-8) where the phone lists the bare language. The locale's country counts only
// when the locale speaks that language: with LANGUAGE=fr over a C or English locale (which is en_US here) the
// user reads French, and an American region format says nothing about which French shop is theirs.
uint32_t ShopConfigurationModel::shopIdFromSelectableShops() const {
    auto shops = selectableShops();
    if (shops.empty()) return kNoDomainId;
    if (shops.size() == 1) return shops.front().shopId;
    auto preferred = platform::Locale::preferredLanguages();
    std::string language = preferred.empty() ? std::string() : preferred.front().substr(0, preferred.front().find('-'));
    if (language.empty()) return kNoDomainId;
    auto locale = platform::Locale::current();
    bool localeSpeaksIt = equalsIgnoringCase(locale.languageCode(), language);
    std::string country = localeSpeaksIt ? locale.countryCode() : std::string();
    if (localeSpeaksIt && country.empty()) return kNoDomainId;
    bool matchLanguage = true, matchCountry = localeSpeaksIt;
    auto services = ModelServices::shared();
    if (auto config = services ? services->config() : nullptr) {
        bool found = false;
        bool value = config->getBoolean(config::kScopeShop, "automaticallySelectedShopIsEqualToLanguage", &found);
        if (found) matchLanguage = value;
        found = false;
        value = config->getBoolean(config::kScopeShop, "automaticallySelectedShopIsEqualToCountry", &found);
        if (found) matchCountry = matchCountry && value;
    }
    for (const auto& shop : shops) {
        if (matchLanguage && !equalsIgnoringCase(shop.language, language)) continue;
        if (matchCountry && !equalsIgnoringCase(shop.country, country)) continue;
        return shop.shopId;
    }
    return kNoDomainId;
}

std::shared_ptr<webservice::types_RequestContext> ShopConfigurationModel::requestContextForShopId(uint32_t shopId) const {
    auto context = std::make_shared<webservice::types_RequestContext>();
    context->setTenantId(resourceConfig_ ? static_cast<int32_t>(resourceConfig_->tenantId()) : 0);
    context->setDomainId(static_cast<int32_t>(shopId));
    if (auto shop = selectableShopForId(shopId)) {
        context->setCountryCode(shop->country);
        context->setLanguageCode(shop->language);
    }
    return context;
}

// ---- Domains

uint32_t ShopConfigurationModel::currentShopId() const {
    auto services = ModelServices::shared();
    auto user = services ? services->lUser() : nullptr;
    return user ? user->selectedShopId() : kNoDomainId;
}

void ShopConfigurationModel::initResourceManger(ZDRResourceManager& manager) {
    platform::MutexLock lock(domainsMutex_);
    DefaultShopDomainModel::initResourceManger(manager);
}

void ShopConfigurationModel::resourceMangerUpdateWithShopId(ZDRResourceManager& manager, uint32_t shopId) {
    platform::MutexLock lock(domainsMutex_);
    DefaultShopDomainModel::resourceMangerUpdateWithShopId(manager, shopId);
}

void ShopConfigurationModel::resourceMangerPrepareSyncWithShopId(ZDRResourceManager& manager, uint32_t shopId) {
    platform::MutexLock lock(domainsMutex_);
    DefaultShopDomainModel::resourceMangerPrepareSyncWithShopId(manager, shopId);
}

void ShopConfigurationModel::resourceMangerSyncFinishedSuccessfullyWithShopId(ZDRResourceManager& manager,
                                                                              uint32_t shopId) {
    {
        platform::MutexLock lock(domainsMutex_);
        DefaultShopDomainModel::resourceMangerSyncFinishedSuccessfullyWithShopId(manager, shopId);
    }
    // Before the end of the sync is announced: the check after the sync reads the new list.
    keepSyncedShopList(manager);
}

void ShopConfigurationModel::resourceMangerSyncFailedWithShopId(ZDRResourceManager& manager, uint32_t shopId) {
    platform::MutexLock lock(domainsMutex_);
    DefaultShopDomainModel::resourceMangerSyncFailedWithShopId(manager, shopId);
}

// ---- The stored list

std::optional<std::string> ShopConfigurationModel::storedListDamage(const ZDRData& record) {
    try {
        ZDRInMemoryBuffer reader(record);
        RShopConfigurationList list(reader);
        for (const auto& entry : list.shopConfigurations())
            if (entry->type() == RShopConfiguration::kShop) return std::nullopt;
        return std::string("the shop list names no shop (") + std::to_string(list.shopConfigurations().size()) +
               " entries)";
    } catch (const std::exception& e) {
        return std::string("the shop list cannot be read: ") + e.what();
    }
}

void ShopConfigurationModel::registerStoredListCheck() {
    ZDRDomainRepair::setStoredRecordCheck("RShopConfigurations", storedListDamage);
}

namespace {

// What the stores hold of the record in the domain, without fetching it; none when nothing usable is stored.
// Waits on the calling thread (the sync's, never an engine actor's) for the store's answer.
std::shared_ptr<RShopConfigurations> storedShopList(ZDRStorage& storage, uint32_t domainId) {
    return std::dynamic_pointer_cast<RShopConfigurations>(
        storage.loadStoredInstanceSynchronously(kResourceShopConfigurations, domainId, ZDRIdent32::make(0)));
}

// Moves the copy a sync brought into the shared domain into the configuration domain; nothing when the sync
// brought none (the configuration domain's copy stays).
void moveSyncedShopList(ZDRStorage& storage, uint32_t shared, uint32_t configuration) {
    auto synced = storedShopList(storage, shared);
    if (!synced) return;
    platform::ErrorPtr error;
    if (!storage.storeInstanceSynchronously(kResourceShopConfigurations, configuration, ZDRIdent32::make(0), *synced,
                                            std::nullopt, &error)) {
        // The synced copy stays where it is and is moved after the next sync.
        SC_LOG_ERR("the synced shop list could not be kept for the next start: " +
                   (error ? error->description() : std::string("no error given")));
        return;
    }
    if (!storage.deleteInstanceSynchronously(kResourceShopConfigurations, shared, ZDRIdent32::make(0), &error))
        SC_LOG_WNG("the synced shop list was kept for the next start, but its copy in domain " +
                   std::to_string(int32_t(shared)) + " stays: " + (error ? error->description() : std::string("no error given")));
}

}  // namespace

void ShopConfigurationModel::keepSyncedShopList(ZDRResourceManager& manager) {
    const uint32_t shared = sharedSyncDomainId();
    const uint32_t configuration = configurationDomainId();
    if (configuration == kNoDomainId) return;
    auto storage = manager.storageFacade();
    if (!storage) return;
    if (shared != kNoDomainId && shared != configuration) moveSyncedShopList(*storage, shared, configuration);
    // The check after the sync reads this copy instead of waiting for the stores on the main thread.
    auto held = storedShopList(*storage, configuration);
    platform::MutexLock lock(shopsMutex_);
    listAfterSync_ = std::move(held);
}

std::string ShopConfigurationModel::description() const {
    char address[32];
    std::snprintf(address, sizeof address, "%p", static_cast<const void*>(this));
    auto id = [](uint32_t v) { return std::to_string(static_cast<int32_t>(v)); };
    std::string text = "<" + className() + ": " + address + "> configurationDomainId=" + id(configurationDomainId()) +
                       " localDomainId=" + id(localDomainId()) + " privateSyncDomainId=" + id(privateSyncDomainId()) +
                       " sharedSyncDomainId=" + id(sharedSyncDomainId()) + " userSyncDomainId=" + id(userSyncDomainId()) +
                       " selectableShops=(";
    auto shops = selectableShops();
    for (size_t i = 0; i < shops.size(); ++i) text += (i ? ", " : "") + shops[i].description();
    return text + ")";
}
