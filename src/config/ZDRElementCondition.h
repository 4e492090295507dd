#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Object.h"
#include "platform/Mutex.h"

namespace config {

class ZDRElementConfiguration;

class ZDRObjectConditionDelegate {
public:
    virtual ~ZDRObjectConditionDelegate() = default;
    virtual void invalidate() = 0;
};

class ZDRConfigurationDelegate {
public:
    virtual ~ZDRConfigurationDelegate() = default;
    virtual void updateViewForObject(const std::shared_ptr<platform::Object>& object,
                                     const std::shared_ptr<ZDRElementConfiguration>& config) = 0;
};

// A condition of a configured element: decides for a data object whether the element shows. The plain
// condition always holds; the integer condition compares the value at its key path with a number; the object
// condition holds when there is a value at its key path. With useAppDelegate the key path is read from the
// application object (installed by the shell) instead of the data object. Conditions do not watch their key
// paths: a combined condition evaluates again only after invalidate().
class ZDRElementCondition : public platform::Object {
public:
    explicit ZDRElementCondition(const std::string& name = {});

    virtual bool evaluate(const std::shared_ptr<platform::Object>& object);

    const std::optional<std::string>& keyPath() const { return keyPath_; }
    void setKeyPath(std::optional<std::string> k) { keyPath_ = std::move(k); }
    bool useAppDelegate() const { return useAppDelegate_; }
    void setUseAppDelegate(bool u) { useAppDelegate_ = u; }
    bool evaluatedValue() const { return evaluatedValue_; }
    ZDRObjectConditionDelegate* delegate() const { return delegate_; }
    void setDelegate(ZDRObjectConditionDelegate* d) { delegate_ = d; }

    // The object that conditions with useAppDelegate read from (the application delegate); none until the
    // shell installs it, and then such conditions find no value.
    using ApplicationObjectProvider = std::function<std::shared_ptr<platform::Object>()>;
    static void setApplicationObjectProvider(ApplicationObjectProvider provider);

protected:
    // The application object or the data object, as useAppDelegate says.
    std::shared_ptr<platform::Object> target(const std::shared_ptr<platform::Object>& object) const;
    bool evaluatedValue_ = false;

private:
    std::optional<std::string> keyPath_;
    bool useAppDelegate_ = false;
    ZDRObjectConditionDelegate* delegate_ = nullptr;
};

class ZDRElementConditionInteger : public ZDRElementCondition {
public:
    explicit ZDRElementConditionInteger(const std::string& name = {}) : ZDRElementCondition(name) {}
    bool evaluate(const std::shared_ptr<platform::Object>& object) override;
    int32_t value() const { return value_; }
    void setValue(int32_t v) { value_ = v; }
    // "le", "lt", "ge", "gt", "ne"; any other text is equality.
    const std::string& condition() const { return condition_; }
    // Whether `c` is one of the comparisons above, or "eq", equality by name.
    static bool isKnownCondition(std::string_view c);
    void setCondition(std::string c) { condition_ = std::move(c); }

private:
    int32_t value_ = 0;
    std::string condition_;
};

class ZDRElementConditionObject : public ZDRElementCondition {
public:
    explicit ZDRElementConditionObject(const std::string& name = {}) : ZDRElementCondition(name) {}
    bool evaluate(const std::shared_ptr<platform::Object>& object) override;
};

// The combined condition of one element for one data object: all its conditions hold. Computed on the first
// conditionValue() and kept until invalidate(). Thread-safe (the dispatcher may invalidate from another
// thread while a cell draws).
class ZDRObjectCondition : public platform::Object, public ZDRObjectConditionDelegate {
public:
    ZDRObjectCondition(std::shared_ptr<platform::Object> object,
                       std::vector<std::shared_ptr<ZDRElementCondition>> conditions,
                       ZDRConfigurationDelegate* delegate);
    ~ZDRObjectCondition() override;

    bool conditionValue();
    void updateConditionValue();
    void invalidate() override;

    const std::vector<std::shared_ptr<ZDRElementCondition>>& conditions() const { return conditions_; }
    const std::shared_ptr<platform::Object>& object() const { return object_; }
    ZDRConfigurationDelegate* delegate() const { return delegate_; }
    void setDelegate(ZDRConfigurationDelegate* d) { delegate_ = d; }

private:
    platform::RecursiveMutex mutex_;
    std::vector<std::shared_ptr<ZDRElementCondition>> conditions_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<platform::Object> object_;
    bool invalid_ SC_GUARDED_BY(mutex_) = true;
    bool conditionValue_ SC_GUARDED_BY(mutex_) = false;
    ZDRConfigurationDelegate* delegate_ = nullptr;
};

}  // namespace config
