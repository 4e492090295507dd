#pragma once
#include <memory>
#include <string>
#include "model/PositionList.h"
#include "platform/Object.h"

// A position list (the basket, a shopping list, an order) as a value of a navigation query: the screens that
// open a list's screens put it under "list" or "positionList". Main thread only, like the lists.
class PositionListObject : public platform::Object {
public:
    explicit PositionListObject(std::shared_ptr<PositionList> list) : list_(std::move(list)) {}
    const std::shared_ptr<PositionList>& list() const { return list_; }
    std::string className() const override { return "PositionListObject"; }

    // The list under the key of the query, none when the key holds none.
    static std::shared_ptr<PositionList> fromQuery(const platform::Value::Dictionary& query, const std::string& key) {
        auto found = query.find(key);
        if (found == query.end() || !found->second.isObject()) return nullptr;
        auto holder = std::dynamic_pointer_cast<PositionListObject>(found->second.object());
        return holder ? holder->list() : nullptr;
    }
    static platform::Value value(std::shared_ptr<PositionList> list) {
        return platform::Value(std::static_pointer_cast<platform::Object>(std::make_shared<PositionListObject>(std::move(list))));
    }

private:
    std::shared_ptr<PositionList> list_;
};
