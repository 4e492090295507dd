#pragma once
#include <memory>
#include <utility>

class AccountServices;
class DocumentServices;
class ListServices;
class ModelServices;
class NavigationServices;
class ScreenPartServices;
class SettingsServices;
class UserListServices;
namespace platform {
class ClassRegistry;
}

// The application's services as a screen gets them: made at start-up and handed to each screen when the router
// makes it (ScreenViewController::setServices), and by a screen to the parts and screens it makes itself. A
// screen includes the header of the one interface it calls (toolkit/services/…, model/ModelServices.h for the
// store access), never the application delegate's.
//
// The bundle holds its services weakly: the application owns them, and a screen that outlives them (the
// interface torn down at the end) gets none. Each accessor answers the service or none; callers cope with none,
// as tests that hand in only what a screen calls rely on. Copyable; main thread.
class ScreenServices {
public:
    ScreenServices() = default;

    // The store access: the resource access, the configurations, the users, the shop record, the basket, the
    // user-side lists and the language.
    std::shared_ptr<ModelServices> store() const { return store_.lock(); }
    // The user-side lists (shopping lists, orders, addresses, payment methods) of the store access; none
    // without a store access or when it offers none.
    std::shared_ptr<UserListServices> userLists() const;
    std::shared_ptr<AccountServices> account() const { return account_.lock(); }
    std::shared_ptr<NavigationServices> navigation() const { return navigation_.lock(); }
    std::shared_ptr<ListServices> lists() const { return lists_.lock(); }
    std::shared_ptr<DocumentServices> documents() const { return documents_.lock(); }
    std::shared_ptr<ScreenPartServices> parts() const { return parts_.lock(); }
    std::shared_ptr<SettingsServices> settings() const { return settings_.lock(); }
    // The classes by name: the cells, views and screens that a customer's class may replace, made while the
    // screen runs. None when nobody handed them in; the screen then makes its own generic class.
    const platform::ClassRegistry* classes() const { return classes_; }

    ScreenServices& withStore(std::weak_ptr<ModelServices> s) { store_ = std::move(s); return *this; }
    ScreenServices& withAccount(std::weak_ptr<AccountServices> s) { account_ = std::move(s); return *this; }
    ScreenServices& withNavigation(std::weak_ptr<NavigationServices> s) { navigation_ = std::move(s); return *this; }
    ScreenServices& withLists(std::weak_ptr<ListServices> s) { lists_ = std::move(s); return *this; }
    ScreenServices& withDocuments(std::weak_ptr<DocumentServices> s) { documents_ = std::move(s); return *this; }
    ScreenServices& withParts(std::weak_ptr<ScreenPartServices> s) { parts_ = std::move(s); return *this; }
    ScreenServices& withSettings(std::weak_ptr<SettingsServices> s) { settings_ = std::move(s); return *this; }
    // The registry outlives every screen (it lives as long as the process).
    ScreenServices& withClasses(const platform::ClassRegistry& c) { classes_ = &c; return *this; }

    // One object that implements every interface (the application delegate, a test's stand-in).
    template <class All>
    static ScreenServices of(const std::shared_ptr<All>& all) {
        ScreenServices s;
        s.withStore(all).withAccount(all).withNavigation(all).withLists(all).withDocuments(all).withParts(all)
            .withSettings(all);
        return s;
    }

private:
    std::weak_ptr<ModelServices> store_;
    std::weak_ptr<AccountServices> account_;
    std::weak_ptr<NavigationServices> navigation_;
    std::weak_ptr<ListServices> lists_;
    std::weak_ptr<DocumentServices> documents_;
    std::weak_ptr<ScreenPartServices> parts_;
    std::weak_ptr<SettingsServices> settings_;
    const platform::ClassRegistry* classes_ = nullptr;
};
