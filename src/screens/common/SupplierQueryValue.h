#pragma once
#include <memory>
#include <string>
#include "model/RSupplier.h"
#include "platform/Object.h"

// A supplier record as a value of a navigation query. The record is no run-time object, so the suppliers screen
// wraps it under "supplier" and the department screens unwrap it here. Main thread only, like the queries.
class SupplierQueryValue : public platform::Object {
public:
    explicit SupplierQueryValue(std::shared_ptr<const RSupplier> supplier) : supplier_(std::move(supplier)) {}
    const std::shared_ptr<const RSupplier>& supplier() const { return supplier_; }
    std::string className() const override { return "RSupplier"; }

    static platform::Value value(std::shared_ptr<const RSupplier> supplier) {
        return platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<SupplierQueryValue>(std::move(supplier))));
    }
    // The supplier under the key of the query; none when the key holds none.
    static std::shared_ptr<const RSupplier> fromQuery(const platform::Value::Dictionary& query, const std::string& key) {
        auto found = query.find(key);
        if (found == query.end() || !found->second.isObject()) return nullptr;
        auto holder = std::dynamic_pointer_cast<SupplierQueryValue>(found->second.object());
        return holder ? holder->supplier() : nullptr;
    }

private:
    std::shared_ptr<const RSupplier> supplier_;
};
