/*
 * Shows a login form of two text fields and a switch, sends the login and moves the flow on once
 * it succeeds. The rows write into values_ by key path, and username(), password() and
 * rememberPassword() read from it. loginButtonAction() checks the form and starts a request
 * loader, whose outcome comes back through the onRequest methods. A second section holds one
 * action row, whose tap travels through actions_ to performAction() and on to a confirmation alert
 * that can open the customer's web site.
 */
#include "screens/checkout/CustomLoginViewController.h"
#include "foundation/ZDRFormat.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Log.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "screens/checkout/CheckoutActionTableViewCell.h"
#include "screens/checkout/CheckoutBoolTableViewCell.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "screens/checkout/CheckoutModelHost.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CheckoutTextTableViewCell.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "shell/SyncProcessor.h"
#include "toolkit/ScreenLook.h"
#include "toolkit/services/NavigationServices.h"
#include "webservice/LoginRequestLoader.h"
#include "platform/ThreadChecker.h"

namespace {
// The shop id that stands for no shop: setupMode() tests the host's id against it, and
// loginShopId() returns it when there is no model to ask.
constexpr uint32_t kNoShop = 0xFFFFFFFF;
constexpr const char* kDefaultWebSite = "https://www.example.com";
}  // namespace

// These keys are also the key paths of the rows and the names the getters read, so a key must be
// renamed in all of these places together.
CustomLoginViewController::CustomLoginViewController()
    : values_(std::make_shared<CheckoutFormValues>(std::initializer_list<const char*>{"username", "password", "rememberPassword"})) {}

std::string CustomLoginViewController::customerWebSite() {
    bool present = false;
    std::string site = ScreenLook::text("customerWebSite", &present);
    // A configured but empty text counts as not configured, so the result is not empty.
    return present && !site.empty() ? site : kDefaultWebSite;
}

std::string CustomLoginViewController::username() const { return values_->valueForKey("username").toString(); }
std::string CustomLoginViewController::password() const { return values_->valueForKey("password").toString(); }
bool CustomLoginViewController::rememberPassword() const { return values_->valueForKey("rememberPassword").toBool(); }

void CustomLoginViewController::initWithLoginModel(std::weak_ptr<LoginModel> model,
                                                   const std::shared_ptr<CommonProcessor>& processor) {
    SC_ASSERT_MAIN_THREAD();
    loginModel_ = std::move(model);
    initWithProcessor(processor);
    setHidesBottomBarWhenPushed(true);
    // Comes last because the choice of buttons depends on the processor set above.
    setupMode();
}

std::shared_ptr<CheckoutModelHost> CustomLoginViewController::host() const {
    // Inside a checkout the model knows its host; without a model the host is looked up from the
    // services.
    if (model()) return model()->host();
    return CheckoutModelHost::forServices(services());
}

uint32_t CustomLoginViewController::loginShopId() const {
    SC_ASSERT_MAIN_THREAD();
    // The login model is held weakly, so it may be gone by now. While it lives, its shop id wins
    // over the checkout model's.
    if (auto login = loginModel_.lock()) return login->shopId();
    return model() ? model()->shopId() : kNoShop;
}

// The first match decides. A host without a shop gives Cancel and Login, even under a
// SyncProcessor; with a shop, a SyncProcessor gives Back and Login, and any other processor gives
// Back, Next and Abort. The test uses the host's shop id, which need not equal loginShopId().
void CustomLoginViewController::setupMode() {
    std::string title = ZDRLocalizedString("login");
    if (host()->shopId() == kNoShop)
        setupViewWithTitel(title, kButtonCancel, kButtonLogin, kButtonNone, kButtonNone, 0);
    else if (std::dynamic_pointer_cast<SyncProcessor>(processor()))
        setupViewWithTitel(title, kButtonBack, kButtonLogin, kButtonNone, kButtonNone, 0);
    else
        setupViewWithTitel(title, kButtonBack, kButtonNext, kButtonAbort, kButtonNone, 0);
}

void CustomLoginViewController::viewWillAppear(bool animated) {
    // The bar is tinted only while a login model is alive and the look defines the colour;
    // otherwise its tint stays as it is.
    if (auto navigation = navigationController(); navigation && loginModel_.lock())
        if (auto tint = CheckoutFormLook::color("navigationTint")) navigation->navigationBar()->setTintColor(tint);
    CheckoutStepViewController::viewWillAppear(animated);
}

std::shared_ptr<platform::UITableViewCell> CustomLoginViewController::cellForRowAtIndexPath(platform::UITableView& table,
                                                                                          const platform::NSIndexPath& path) {
    auto cell = CheckoutStepViewController::cellForRowAtIndexPath(table, path);
    // The fields are found by these names, as on every login form of the application, and the switch row by its
    // key, whatever the shop's language.
    if (auto text = std::dynamic_pointer_cast<CheckoutTextTableViewCell>(cell); text && text->textField() && path.section == 0)
        text->textField()->setAccessibilityLabel(path.row == 0 ? "username" : "password");
    else if (cell && path.section == 0 && path.row == 2)
        cell->setAccessibilityLabel("rememberPassword");
    return cell;
}

// Each call describes one row together with the counts of its section. Row 1 of section 0, for
// example, yields two sections, three rows and the password field. A path outside the form still
// gets the section count, the header title and the target, but no cell class.
CheckoutDataSourceConfiguration CustomLoginViewController::dataSourceConfigurationForLoginAtIndexPath(
    const platform::NSIndexPath& path) {
    SC_ASSERT_MAIN_THREAD();
    CheckoutDataSourceConfiguration form;
    form.numberOfSectionsInTableView = 2;
    form.titleForHeaderInSection = ZDRLocalizedString("not_set");
    auto& row = form.cellConfiguration;
    row.target = platform::Value(std::static_pointer_cast<platform::Object>(values_));
    // Fills the row under construction through the reference. Both text rows are mandatory, which
    // is what makes dataIsOk() stop a login with an empty one.
    auto field = [&row](const char* labelKey, int32_t inputType, const char* keyPath) {
        row.cellClass = &checkoutCellClass<CheckoutTextTableViewCell>("CheckoutTextTableViewCell");
        row.label = ZDRLocalizedString(labelKey);
        row.mandatory = true;
        row.inputType = inputType;
        row.keyPath = keyPath;
    };
    if (path.section == 0) {
        form.numberOfRowsInSection = 3;
        switch (path.row) {
            case 0: field("user", kCheckoutInputPlain, "username"); break;
            case 1: field("password", kCheckoutInputPassword, "password"); break;
            case 2:
                row.cellClass = &checkoutCellClass<CheckoutBoolTableViewCell>("CheckoutBoolTableViewCell");
                row.label = ZDRLocalizedString("remember_password");
                row.inputType = kCheckoutInputReadOnly;
                row.keyPath = "rememberPassword";
                break;
            default: break;
        }
    } else if (path.section == 1) {
        form.numberOfRowsInSection = 1;
        // Made on first use and then kept, so repeated queries for this row share one forwarder.
        if (!actions_)
            actions_ = std::make_shared<CheckoutActionForwarder>(std::dynamic_pointer_cast<CheckoutActionTarget>(shared_from_this()));
        row.cellClass = &checkoutCellClass<CheckoutActionTableViewCell>("CheckoutActionTableViewCell");
        row.label = ZDRLocalizedString("apply_for_new_account");
        row.target = platform::Value(std::static_pointer_cast<platform::Object>(actions_));
        // performAction() compares against this exact string, colon included.
        row.keyPath = "applyForNewAccountButtonAction:";
    }
    return form;
}

void CustomLoginViewController::loginButtonAction() {
    if (!dataIsOk()) return;  // the first empty mandatory row is marked
    deselectCell();
    // Chooses the buttons again from the shop and processor as they are now.
    setupMode();
    auto loader = std::make_shared<webservice::LoginRequestLoader>(
        std::dynamic_pointer_cast<webservice::ResponseHandler>(shared_from_this()), username(), password(),
        loginShopId());
    // The form reports the login itself once it knows whether the password is to be remembered.
    loader->setRecordsLogin(false);
    // The member keeps a reference to the loader after this method returns; the next login
    // replaces it.
    loginRequestLoader_ = loader;
    loader->execute();
}

void CustomLoginViewController::onRequestCompleted(const std::shared_ptr<platform::Object>&) {
    auto application = host();
    application->setLastUsername(username());
    // The host learns of the login before the flow advances, so the next step is chosen with the
    // user already reported.
    application->didLogin(username(), password(), rememberPassword());
    if (auto flow = processor()) flow->nextWithTransitionType(CheckoutProcessor::kForward);
}

// A failed or cancelled request leaves the form and its values untouched, so the user can correct
// them and try again.
void CustomLoginViewController::onRequestFailed(const platform::ErrorPtr&) {}
void CustomLoginViewController::onRequestCancelled() {}

void CustomLoginViewController::cancelButtonAction() {
    // Cancelling also forgets the last user name, before the flow is told to leave the login.
    host()->setLastUsername(std::nullopt);
    if (auto flow = processor()) flow->nextWithTransitionType(CheckoutProcessor::kLeaveLogin);
}

void CustomLoginViewController::performAction(const std::string& name, CheckoutTemplateTableViewCell& cell) {
    if (name == "applyForNewAccountButtonAction:") applyForNewAccountButtonAction();
    else CheckoutStepViewController::performAction(name, cell);
}

void CustomLoginViewController::applyForNewAccountButtonAction() {
    SC_ASSERT_MAIN_THREAD();
    auto alert = std::make_shared<platform::UIAlertView>(
        formatWithObjects(ZDRLocalizedString("open_confirm"), {customerWebSite()}), "",
        std::dynamic_pointer_cast<platform::UIAlertViewDelegate>(shared_from_this()), ZDRLocalizedString("no"),
        std::vector<std::string>{ZDRLocalizedString("yes")});
    alert->show();
}

void CustomLoginViewController::alertViewDidDismissWithButtonIndex(platform::UIAlertView&, long index) {
    // Index 0 is the "no" button and 1 the "yes" button, the only one that goes on.
    if (index != 1) return;
    // The two parts are joined without adding a separator, so the configured site and the path
    // have to fit together.
    std::string url = customerWebSite() + kApplicationLinksPath;
    auto navigation = services().navigation();
    auto* application = navigation ? navigation->application() : nullptr;
    // Without navigation or an application nothing is opened, and the log line is written only
    // when openURL() reports success.
    if (application && application->openURL(url))
        platform::log::write(platform::LogLevel::Info, "the browser opens the application links page " + url);
}
