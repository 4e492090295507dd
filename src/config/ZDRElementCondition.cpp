/*
 * Decides whether an element shows by testing values of a data object or of the application
 * object. Each condition picks its source through target() and answers in evaluate();
 * ZDRObjectCondition joins the answers with "and" and caches the result. The cache is recomputed
 * on the first question after invalidate(), under a mutex, while the application object provider
 * is shared by all conditions and has a mutex of its own.
 */
#include "config/ZDRElementCondition.h"
#include "config/ConfiguredDataObject.h"
#include "platform/Mutex.h"

namespace config {

namespace {

platform::Mutex& providerMutex() {
    static platform::Mutex m;
    return m;
}
ZDRElementCondition::ApplicationObjectProvider& providerSlot() {
    static ZDRElementCondition::ApplicationObjectProvider p;
    return p;
}

}  // namespace

ZDRElementCondition::ZDRElementCondition(const std::string&) {}

void ZDRElementCondition::setApplicationObjectProvider(ApplicationObjectProvider provider) {
    platform::MutexLock lock(providerMutex());
    providerSlot() = std::move(provider);
}

// The provider is copied under the lock and run outside it, so it may take its time or install
// another provider. With useAppDelegate set and no provider the result is null; the data object is
// not used instead.
std::shared_ptr<platform::Object> ZDRElementCondition::target(const std::shared_ptr<platform::Object>& object) const {
    if (!useAppDelegate_) return object;
    ApplicationObjectProvider provider;
    {
        platform::MutexLock lock(providerMutex());
        provider = providerSlot();
    }
    return provider ? provider() : nullptr;
}

bool ZDRElementCondition::evaluate(const std::shared_ptr<platform::Object>&) {
    evaluatedValue_ = true;
    return true;
}

bool ZDRElementConditionInteger::isKnownCondition(std::string_view c) {
    return c == "le" || c == "lt" || c == "ge" || c == "gt" || c == "ne" || c == "eq";
}

// Without an object, a key path or a value the answer is false for every comparison, "ne"
// included, and evaluatedValue_ keeps its earlier answer.
bool ZDRElementConditionInteger::evaluate(const std::shared_ptr<platform::Object>& object) {
    auto from = target(object);
    if (!from || !keyPath()) return false;
    auto value = configuredValue(from.get(), *keyPath());
    if (value.isNone()) return false;
    // Text is read as a decimal number up to the first character that does not fit: "12 pcs" gives
    // 12, and "abc" gives 0.
    int64_t v = value.isString() ? int64_t(std::strtoll(value.string().c_str(), nullptr, 10)) : value.toInt();
    const std::string& c = condition();
    bool answer;
    // The object's value stands on the left: with 5 in the object and 3 in value_, "gt" holds and
    // "le" does not.
    if (c == "le")
        answer = v <= value_;
    else if (c == "lt")
        answer = v < value_;
    else if (c == "ge")
        answer = v >= value_;
    else if (c == "gt")
        answer = v > value_;
    else if (c == "ne")
        answer = v != value_;
    else
        answer = v == value_;
    evaluatedValue_ = answer;
    return answer;
}

// Without a key path there is nothing to look for and the condition holds, unlike the integer
// condition, which fails then.
bool ZDRElementConditionObject::evaluate(const std::shared_ptr<platform::Object>& object) {
    if (!keyPath()) return true;
    auto from = target(object);
    bool answer = from && !configuredValue(from.get(), *keyPath()).isNone();
    evaluatedValue_ = answer;
    return answer;
}

ZDRObjectCondition::ZDRObjectCondition(std::shared_ptr<platform::Object> object,
                                       std::vector<std::shared_ptr<ZDRElementCondition>> conditions,
                                       ZDRConfigurationDelegate* delegate)
    : conditions_(std::move(conditions)), object_(std::move(object)), delegate_(delegate) {
    // Conditions keep a raw pointer to this object, which the destructor has to take back.
    for (auto& condition : conditions_)
        if (condition) condition->setDelegate(this);
}

ZDRObjectCondition::~ZDRObjectCondition() {
    // A condition may have been given another delegate since, for instance by a later combined
    // condition sharing it, so only pointers still leading here are cleared.
    for (auto& condition : conditions_)
        if (condition && condition->delegate() == this) condition->setDelegate(nullptr);
}

// The lock is held over both the update and the read, so no invalidation gets in between.
// updateConditionValue() locks again, which works because the mutex is recursive.
bool ZDRObjectCondition::conditionValue() {
    platform::MutexLock lock(mutex_);
    updateConditionValue();
    return conditionValue_;
}

void ZDRObjectCondition::updateConditionValue() {
    platform::MutexLock lock(mutex_);
    if (!invalid_) return;
    bool value = true;
    // Stops at the first condition that fails, so the evaluatedValue() of later ones is not
    // refreshed. Null entries are skipped, and an empty list gives true.
    for (auto& condition : conditions_) {
        if (condition && !condition->evaluate(object_)) {
            value = false;
            break;
        }
    }
    conditionValue_ = value;
    invalid_ = false;
}

void ZDRObjectCondition::invalidate() {
    platform::MutexLock lock(mutex_);
    invalid_ = true;
}

}  // namespace config
