#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include "platform/Mutex.h"
#include "shell/RememberedLogin.h"
#include "toolkit/services/AccountServices.h"

class ModelServices;

// The user's login and shop choice: the remembered login (RememberedLogin, in the key chain), the selectable
// shops with the data domains (ShopConfigurationModel, or the registered class of that name, made on first
// use), and the selected shop, which the local profile `store` answers holds. A login a screen records goes to
// `recordLogin` (the application tells the profile, the remote user and the login listeners); a change of
// loggedIn() to `loggedInChanged`. The application delegate owns it and hands it to screens as their
// AccountServices.
//
// Main thread, except loggedInState() and shopConfigurationModel() (any thread; the model is made under a lock).
class AppAccountServices : public AccountServices {
public:
    using LoginRecorder =
        std::function<void(int32_t accountType, const std::optional<std::string>& username,
                           const std::optional<std::string>& password, bool rememberPassword,
                           const std::optional<ZDRData>& warehouseId)>;
    AppAccountServices(std::weak_ptr<ModelServices> store, std::function<void()> loggedInChanged,
                       LoginRecorder recordLogin);

    // A user name and a password are remembered, neither empty.
    bool loggedIn() override { return login_.loggedIn(); }
    // The state last known on the main thread (any thread).
    bool loggedInState() const { return login_.loggedInState(); }
    uint32_t shopId() override;
    std::optional<std::string> rememberedUsername() override { return login_.username(); }
    void setLastUsername(std::optional<std::string> username) override { login_.setLastUsername(std::move(username)); }
    void didLoginAccountType(int32_t accountType, const std::optional<std::string>& username,
                             const std::optional<std::string>& password, bool rememberPassword,
                             const std::optional<ZDRData>& warehouseId) override;
    std::shared_ptr<ShopConfigurationModel> shopConfigurationModel() override;

    // The remembered login itself (the application records logins and logouts in it).
    RememberedLogin& login() { return login_; }

private:
    const std::weak_ptr<ModelServices> store_;
    const LoginRecorder recordLogin_;
    RememberedLogin login_;
    platform::Mutex mutex_;
    std::shared_ptr<ShopConfigurationModel> shopConfigurationModel_ SC_GUARDED_BY(mutex_);
};
