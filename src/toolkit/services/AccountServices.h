#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRData.h"

class ShopConfigurationModel;

// The user's login and shop choice as screens see them: whether someone is logged in, the remembered user
// name, recording a login, and the selected shop with the selectable ones. Main thread.
class AccountServices {
public:
    virtual ~AccountServices() = default;
    virtual bool loggedIn() { return false; }
    // The selected shop's id; 0xFFFFFFFF (User::kNoShop) when none.
    virtual uint32_t shopId() { return 0xFFFFFFFFu; }
    // The user name the application remembers from the last login; none when it keeps none.
    virtual std::optional<std::string> rememberedUsername() { return std::nullopt; }
    // The user name last typed into a login form (kept for the next form).
    virtual void setLastUsername(std::optional<std::string> /*username*/) {}
    // Records a login (see AppDelegate::didLoginAccountType).
    virtual void didLoginAccountType(int32_t /*accountType*/, const std::optional<std::string>& /*username*/,
                                     const std::optional<std::string>& /*password*/, bool /*rememberPassword*/,
                                     const std::optional<ZDRData>& /*warehouseId*/) {}
    // The selectable shops and the data domains; none without them.
    virtual std::shared_ptr<ShopConfigurationModel> shopConfigurationModel() { return nullptr; }
};
