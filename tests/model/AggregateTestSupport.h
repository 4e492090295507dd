/*
 * Lets aggregates be tested without an engine. A read on an aggregate ends in the shared loads,
 * which here only write the request down; the test then plays the answer itself by calling the
 * aggregate's setter or error method, usually on a second thread whose posted work the main loop
 * drains. The fixture puts the fakes into process-wide places before a test and takes them out
 * afterwards, so a fixture derived from it has to call the base SetUp and TearDown when it
 * overrides them. Settings come from a real configuration file written for the test.
 */
#pragma once
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/ConfigHost.h"
#include "config/ZDRShopConfig.h"
#include "model/AggregateArticle.h"
#include "model/AggregateObject.h"
#include "model/AggregateUtil.h"
#include "model/BasketQuantities.h"
#include "model/AggregateServices.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RImage.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RStock.h"
#include "model/RecordContext.h"
#include "model/User.h"
#include "platform/RunLoop.h"
#include "support/TempDir.h"

namespace aggregatetest {

// Loads noted as "<resource> <key>" (bulk: "bulk <resource> <count>"), with the receiver kept for answers.
// A bulk load of a refused resource is noted and not sent.
class FakeLoads : public AggregateLoads {
public:
    // Answers true without delivering anything, so a slot that asked stays loading until the test
    // fills it. Resource 1 with key 3 is noted as "1 3".
    bool load(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<Receiver>& receiver) override {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::to_string(resourceId) + " " + key->description());
        receivers_.push_back(receiver);
        return true;
    }
    bool loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids,
                  const std::shared_ptr<Receiver>& receiver) override {
        std::lock_guard lock(mutex_);
        calls_.push_back("bulk " + std::to_string(resourceId) + " " + std::to_string(ids.size()));
        // Checked after the call is noted: a refused bulk load still adds to count(), but its
        // receiver is not kept, so receivers_ can be shorter than calls_.
        if (std::find(refused_.begin(), refused_.end(), resourceId) != refused_.end()) return false;
        receivers_.push_back(receiver);
        return true;
    }
    void refuseBulk(uint32_t resourceId) {
        std::lock_guard lock(mutex_);
        refused_.push_back(resourceId);
    }
    // Returns a copy taken under the lock, so a test can compare it while other threads may still
    // be loading.
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    size_t count() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }
    // The receiver of the last load sent, as the kind of receiver R.
    template <class R>
    std::shared_ptr<R> lastReceiverAs() const {
        std::lock_guard lock(mutex_);
        // The empty case is tested first because back() on an empty vector is undefined. A last
        // receiver of another kind also gives null.
        return receivers_.empty() ? nullptr : std::dynamic_pointer_cast<R>(receivers_.back());
    }
    // Refusals stay in force; only the notes and the kept receivers go, and with them this
    // object's share in the receivers' lifetime.
    void clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        receivers_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::shared_ptr<Receiver>> receivers_;  // the engine keeps a receiver until it answers
    std::vector<uint32_t> refused_;
};

// Runs an answer on another thread, as the engine's store thread does, then lets the main loop take it.
template <class F>
void deliverFromStoreThread(F&& answer) {
    std::thread store(std::forward<F>(answer));
    // Joined before the loop runs, so whatever the answer posted to the main loop is already
    // queued when the pending count is first looked at.
    store.join();
    platform::RunLoop::runUntil([] { return platform::RunLoop::main()->pendingCount() == 0; });
}

class ConfigHostStub : public config::ConfigHost {
public:
    std::optional<std::string> localUserShopConfig() override { return std::string("test"); }
    std::shared_ptr<config::ZDRApplicationConfig> applicationConfig() override { return nullptr; }
    std::string syncMessageFromError(const platform::Error*) override { return {}; }
};

// The services a test sets: a shop configuration from entries, a local user, a shop record, a locale.
class AggregateTestServices : public ModelServices {
public:
    // Null until setEntries has run, which the fixture does in SetUp with no entries.
    std::shared_ptr<config::ZDRShopConfig> shopConfig;
    std::shared_ptr<User> user = std::make_shared<User>();
    std::shared_ptr<const RShop> shop;
    platform::Locale formattingLocale{"en_US"};

    std::shared_ptr<config::ZDRShopConfig> config() override { return shopConfig; }
    std::shared_ptr<User> lUser() override { return user; }
    std::shared_ptr<const RShop> rshop() override { return shop; }
    platform::Locale locale() override { return formattingLocale; }

    // Entries of the shop scope and of the catalog scope, as XML elements ("<boolean name=... value=.../>").
    void setEntries(const std::string& shopEntries, const std::string& catalogEntries = {}) {
        std::filesystem::path file = std::filesystem::path(dir_.path()) / "test.xml";
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the configuration below can read it. A second call overwrites the first one's
        // entries.
        std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<shop xmlns:xsi=\"http://www.w3.org/2001/"
                               "XMLSchema-instance\" xmlns:s=\"urn:com.quorvane.shop\">\n<body>\n"
                            << shopEntries << "<catalog>" << catalogEntries << "</catalog>\n</body>\n</shop>\n";
        auto path = file.string();
        // The path is captured by value because the configuration keeps the lookup beyond this
        // call. Names other than "test.xml" are answered as not found.
        shopConfig = std::make_shared<config::ZDRShopConfig>(host_, [path](const std::string& name) {
            return name == "test.xml" ? std::optional<std::string>(path) : std::nullopt;
        });
        // The description is evaluated only when the expectation fails, so a null error is not
        // dereferenced on success.
        EXPECT_FALSE(shopConfig->lastError()) << shopConfig->lastError()->description();
        // Values kept from the former entries must not outlive them, or a test that sets entries
        // midway would read old settings.
        AggregateUtil::resetKeptValues();
        AggregateArticle::resetClassSettings();
    }

private:
    testsupport::TempDir dir_{"shopclient-aggregates"};
    std::shared_ptr<ConfigHostStub> host_ = std::make_shared<ConfigHostStub>();
};

class QuantitiesByArticle : public BasketQuantities {
public:
    std::map<uint32_t, uint32_t> byArticle;
    uint32_t quantityForIdent(const ZDRIdent& ident) const override {
        // Only a 32-bit key can name an article here; another kind of key counts as quantity 0.
        auto* key = dynamic_cast<const ZDRIdent32*>(&ident);
        return key ? quantityForArticleId(key->id32()) : 0;
    }
    uint32_t quantityForArticleId(uint32_t id) const override {
        // Looks up with find, since operator[] would insert a missing article and cannot be used
        // in a const method.
        auto found = byArticle.find(id);
        return found == byArticle.end() ? 0 : found->second;
    }
};

// Installs the fakes for a test and removes them after.
class AggregateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::RunLoop::main();
        AggregateLoads::setShared(loads);
        // Captures the fixture and reads the member at each call, so a test may swap the basket.
        // TearDown has to remove this source, since it would otherwise point to a destroyed
        // fixture.
        BasketQuantities::setSource([this] { return basket; });
        auto environment = std::make_shared<UserEnvironment>();
        environment->save = [](const User&) { return true; };
        User::setEnvironment(environment);
        services->setEntries("");
        RecordContext::reset();
    }
    void TearDown() override {
        AggregateLoads::setShared(nullptr);
        BasketQuantities::setSource(nullptr);
        AggregateUtil::resetKeptValues();
        AggregateArticle::resetClassSettings();
        RecordContext::reset();
        User::setEnvironment(nullptr);
    }

    std::shared_ptr<FakeLoads> loads = std::make_shared<FakeLoads>();
    std::shared_ptr<QuantitiesByArticle> basket = std::make_shared<QuantitiesByArticle>();
    // Declared before the two scopes below, whose initializers use it; members are destroyed in
    // reverse, so the scopes end while the services still exist.
    std::shared_ptr<AggregateTestServices> services = std::make_shared<AggregateTestServices>();
    ScopedModelServices scoped{services};
    ScopedAggregateContext scopedContext{AggregateContext::overStore(services)};
};

// A stock record with the figures a test gives.
class StockStub : public RStock {
public:
    StockStub(int16_t preferred, int16_t all, int16_t ordered, bool locked = false, uint32_t state = 0)
        : RStock(state), preferred_(preferred), all_(all), ordered_(ordered), locked_(locked) {}
    bool isLocked() const override { return locked_; }
    int16_t stockAtIndex(uint32_t) const override { return preferred_; }
    StockTotal stockTotal() const override { return total(all_); }
    StockTotal orderedTotal() const override { return total(ordered_); }
    // The two special figures are sorted out first, as they would otherwise pass for real amounts.
    // A figure of 5 gives a total of 5 with both flags false.
    static StockTotal total(int16_t figure) {
        if (figure == kNoValue) return StockTotal{};
        if (figure == kUnlimited) return StockTotal::unlimitedTotal();
        return StockTotal{figure, false, false};
    }

private:
    int16_t preferred_, all_, ordered_;
    bool locked_;
};

// Records noted by a listener, one line each.
class Notes {
public:
    // Takes no lock, so notes belong on one thread at a time, such as the main loop's.
    void add(std::string line) { lines.push_back(std::move(line)); }
    std::vector<std::string> lines;
};

// The defaults leave amounts unrestricted: a step of 1, and 255, the largest value the limit's
// byte can hold. article("A", 6, 20) is sold in sixes, at most 20 per order.
inline RecordPtr<RArticle> article(const std::string& name, uint16_t step = 1, uint8_t maxPerOrder = 255,
                                   std::optional<uint32_t> packagingId = std::nullopt,
                                   std::optional<uint32_t> iconId = std::nullopt) {
    RArticle::Fields f;
    f.name = name;
    f.description = "described " + name;
    f.quantityStep = RShortValue(step);
    f.maximumPerOrder = RUnsignedByteValue(maxPerOrder);
    f.packagingId = packagingId;
    f.iconId = iconId;
    return std::make_shared<const RArticle>(std::move(f));
}

}  // namespace aggregatetest
