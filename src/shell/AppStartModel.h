#pragma once
#include <vector>
#include "model/Shop.h"
#include "platform/Object.h"

// What the preparation screen is given (nothing so far).
class AppStartPreparationModel {
public:
    virtual ~AppStartPreparationModel() = default;
};

// The start-up flow's model: the selectable shops of the application's shop configuration model.
class AppStartModel : public platform::Object, public AppStartPreparationModel {
public:
    std::vector<Shop> selectableShops() const;
};
