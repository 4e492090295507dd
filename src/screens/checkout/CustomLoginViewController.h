#pragma once
#include <memory>
#include <optional>
#include <string>
#include "platform/ui/UIAlertView.h"
#include "screens/checkout/CheckoutActionForwarder.h"
#include "screens/checkout/CheckoutDataSourceConfiguration.h"
#include "screens/checkout/CheckoutFormValues.h"
#include "screens/checkout/CheckoutStepViewController.h"
#include "shell/SyncFlow.h"
#include "webservice/AsyncLoader.h"

class CheckoutModelHost;

// The customer's login form: user name and password (mandatory), a switch to remember the password, and a row
// that offers the customer's page for applying for an account (after the user confirms, in the system browser).
// It serves two flows: the checkout, when a checkout starts without a logged-in user (initWithModel: the
// checkout model and processor), and the login step of the start-up and sync flow (initWithLoginModel: the sync
// processor as both). Login (or next) checks the mandatory rows and sends the login for the login model's shop;
// the loader stores the session, and the form records the login once, with the user's choice on remembering the
// password, before the flow goes on (transition 1). A refused login keeps the form (the loader has shown why).
// Cancel forgets the last typed user name and moves the flow on with transition 2 (the checkout ends, the sync
// flow syncs without a login). Its bars: cancel and login before any shop is chosen; back and login in the sync
// flow; back, next and abort in the checkout. The fields start empty; their text fields carry the accessibility
// labels "username" and "password". Main thread only.
class CustomLoginViewController : public CheckoutStepViewController,
                                  public webservice::ResponseHandler,
                                  public platform::UIAlertViewDelegate {
public:
    // The customer's page of application links, under its web site.
    static constexpr const char* kApplicationLinksPath = "/orvo3/go.jsp?p=about/app_links&s=eu-en";

    CustomLoginViewController();
    // For the sync flow: its shop and its moves come from the flow (neither owned).
    void initWithLoginModel(std::weak_ptr<LoginModel> model, const std::shared_ptr<CommonProcessor>& processor);
    // The shop the login is for: the login model's, else the checkout model's.
    uint32_t loginShopId() const;

    void setupMode() override;
    // In the sync flow the form may come onto a bar that the flow tinted before a shop was chosen: it gives the
    // bar the chosen shop's colour, so that its title, drawn for that colour, can be read (tablets; on a phone
    // the framework tints the bar).
    void viewWillAppear(bool animated) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;

    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override {
        return dataSourceConfigurationForLoginAtIndexPath(path);
    }
    CheckoutDataSourceConfiguration dataSourceConfigurationForLoginAtIndexPath(const platform::NSIndexPath& path);

    void loginButtonAction() override;
    void nextButtonAction() override { loginButtonAction(); }
    void cancelButtonAction() override;
    void performAction(const std::string& name, CheckoutTemplateTableViewCell& cell) override;
    void applyForNewAccountButtonAction();
    void alertViewDidDismissWithButtonIndex(platform::UIAlertView& alert, long index) override;

    void onRequestCompleted(const std::shared_ptr<platform::Object>& result) override;
    void onRequestFailed(const platform::ErrorPtr& error) override;
    void onRequestCancelled() override;

    // The customer's web site ("customerWebSite" of the shop configuration).
    static std::string customerWebSite();
    std::string username() const;
    std::string password() const;
    bool rememberPassword() const;
    const std::shared_ptr<CheckoutFormValues>& values() const { return values_; }
    const std::shared_ptr<webservice::AsyncLoader>& loginRequestLoader() const { return loginRequestLoader_; }

private:
    // The application's side of the login (its shop, the login record, the last user name): the checkout's in
    // the checkout, else one over the services the form was handed.
    std::shared_ptr<CheckoutModelHost> host() const;

    std::weak_ptr<LoginModel> loginModel_;
    std::shared_ptr<CheckoutFormValues> values_;
    std::shared_ptr<CheckoutActionForwarder> actions_;
    std::shared_ptr<webservice::AsyncLoader> loginRequestLoader_;
};
