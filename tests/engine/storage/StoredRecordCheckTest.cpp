#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>

#include "StoreTestSupport.h"
#include "engine/storage/ZDRDomainRepair.h"
#include "foundation/ZDRReader.h"

using namespace storagetest;

namespace {
// Objects that take any bytes: only a stored-record check can find such a record damaged.
class AnyBytes : public ZDRSerializable {
public:
    explicit AnyBytes(ZDRReader&) {}
    void writeToWriter(ZDRWriter&) const override {}
};

ZDRResourcePtr resourceOfClass(uint32_t id, const std::string& className) {
    return makeResource(id, ZDRIdent::keyClass(), 1, id, std::nullopt, {}, ZDRValueClass::of<AnyBytes>(className));
}

ZDRDomainRepair::StoredRecordCheck refusingAs(const std::string& why) {
    return [why](const ZDRData&) -> std::optional<std::string> { return why; };
}

constexpr const char* kFirst = "CheckedFirst";
constexpr const char* kSecond = "CheckedSecond";

class StoredRecordCheckTest : public testing::Test {
protected:
    ~StoredRecordCheckTest() override {
        ZDRDomainRepair::setStoredRecordCheck(kFirst, nullptr);
        ZDRDomainRepair::setStoredRecordCheck(kSecond, nullptr);
    }
    ZDRResourcePtr first = resourceOfClass(1, kFirst);
    ZDRResourcePtr second = resourceOfClass(2, kSecond);
    ZDRData record = bytes("any bytes");
};
}  // namespace

// Each record is checked by the check set last for its own class, whatever was set or removed for others since.
TEST_F(StoredRecordCheckTest, EachClassIsCheckedByTheCheckSetLastForIt) {
    using Damage = std::optional<std::string>;
    const struct {
        const char* step;
        const char* className;
        const char* refusal;  // none removes the check
        Damage first, second;
    } steps[] = {
        {"first checked", kFirst, "first refused", "first refused", std::nullopt},
        {"second checked too", kSecond, "second refused", "first refused", "second refused"},
        {"first checked anew", kFirst, "first refused again", "first refused again", "second refused"},
        {"first's check removed", kFirst, nullptr, std::nullopt, "second refused"},
        {"second's check removed", kSecond, nullptr, std::nullopt, std::nullopt},
        {"first checked once more", kFirst, "first back", "first back", std::nullopt},
    };
    EXPECT_EQ(ZDRDomainRepair::recordDamage(*first, record), std::nullopt);
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        ZDRDomainRepair::setStoredRecordCheck(s.className, s.refusal ? refusingAs(s.refusal) : nullptr);
        EXPECT_EQ(ZDRDomainRepair::recordDamage(*first, record), s.first);
        EXPECT_EQ(ZDRDomainRepair::recordDamage(*second, record), s.second);
        // The object read is handed on only with a sound record.
        EXPECT_EQ(ZDRDomainRepair::readRecord(*first, record).object == nullptr, s.first.has_value());
    }
}

// The store threads read the checks while one is being set: every read finds the record sound or refused by the
// check, never anything between (run under the thread sanitizer, this also shows that the reads need no lock).
TEST_F(StoredRecordCheckTest, ReadsWhileACheckIsSetSeeItOrNot) {
    std::atomic<bool> done{false};
    std::atomic<int> odd{0};
    std::thread reader([&] {
        while (!done.load()) {
            auto damage = ZDRDomainRepair::recordDamage(*first, record);
            if (damage && *damage != "refused") odd.fetch_add(1);
        }
    });
    for (int i = 0; i < 200; ++i)
        ZDRDomainRepair::setStoredRecordCheck(kFirst, i % 2 ? nullptr : refusingAs("refused"));
    done.store(true);
    reader.join();
    EXPECT_EQ(odd.load(), 0);
    EXPECT_EQ(ZDRDomainRepair::recordDamage(*first, record), std::nullopt);
}
