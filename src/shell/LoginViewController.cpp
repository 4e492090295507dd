/*
 * Shows the name and password form, sends the entries as a login request and moves the flow on by
 * the outcome. loadView() builds the picture, fields and buttons; login() reads the fields and
 * starts the request, whose answer comes back through the onRequest methods. Success records the
 * login with SyncFlowServices and then steps the processor with 1, while the cancel button steps
 * it with 2. The model supplies the shop id. Model and processor are weak references: without them
 * the request carries kNoShopId and no step is taken.
 */
#include "shell/LoginViewController.h"
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "toolkit/ListShopConfig.h"
#include "webservice/LoginRequestLoader.h"

using namespace platform;


// The current sync flow plays both parts, model and processor. Without a flow both references stay
// empty.
LoginViewController::LoginViewController() {
    auto flow = SyncFlow::current();
    initWithModel(flow, flow);
}

LoginViewController::LoginViewController(std::weak_ptr<LoginModel> model, std::weak_ptr<FlowProcessor> processor) {
    initWithModel(std::move(model), std::move(processor));
}

// Shared by both constructors. The weak references keep the screen from prolonging the flow's
// life, so each use has to lock() them and cope with null.
void LoginViewController::initWithModel(std::weak_ptr<LoginModel> model, std::weak_ptr<FlowProcessor> processor) {
    SC_ASSERT_MAIN_THREAD();
    loginModel_ = std::move(model);
    processor_ = std::move(processor);
    setWantsFullScreenLayout(true);
}

// A phone in landscape gets the lower bar of 33; a tablet has 44 in either orientation.
// doLoadView() lets this height shift the layout on a tablet only.
double LoginViewController::toolbarHeight() const {
    return !isTablet() && UIInterfaceOrientationIsLandscape(interfaceOrientation()) ? 33 : 44;
}

void LoginViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::loadView();
    doLoadView();
    bool tinted = false;
    // The flag tells a configured colour from a missing one. Without a configured tint, or on a
    // tablet, the navigation bar and toolbar keep the tint they have.
    auto tint = ListShopConfig::getColor(kShop, "navigationTint", &tinted);
    auto navigation = navigationController();
    if (!isTablet() && tinted && navigation) {
        navigation->navigationBar()->setTintColor(tint);
        navigation->toolbar()->setTintColor(tint);
    }
}

// Lays the form out from the picture on a tablet and from the view on a phone. A tablet picture of
// 600 by 500 gives a container of 600 by 544, the picture at y 44, and fields 308 wide at x 146
// and y 148. On a phone 320 wide the fields are 280 wide at x 20 and y 124.
void LoginViewController::doLoadView() {
    SC_ASSERT_MAIN_THREAD();
    auto picture = loginImageBackground();
    CGRect frame = view()->frame();
    containerFrame_ = CGRectMake(0, 20, frame.size.width, frame.size.height);
    // Without a picture the view's own size stands in, so the tablet layout still has a width and
    // height to work from.
    CGSize p = picture ? picture->size() : CGSizeMake(frame.size.width, frame.size.height);
    double bar = toolbarHeight();
    CGRect backgroundFrame = CGRectMake(0, 0, frame.size.width, frame.size.height);
    if (isTablet()) {
        containerFrame_ = CGRectMake(0, 0, p.width, p.height + bar);
        backgroundFrame = CGRectMake(0, bar, p.width, p.height);
    }
    auto container = std::make_shared<UIView>(containerFrame_);
    container->setBackgroundColor(UIColor::whiteColor());
    container->addSubview(backgroundViewWithFrame(backgroundFrame, picture));
    if (isTablet()) container->addSubview(toolbar(CGRectMake(0, 0, p.width, bar)));

    // The factor stretches widths and the horizontal offset of the login button, while heights and
    // vertical steps stay the same on both devices.
    double s = isTablet() ? 1.1 : 1;
    double y = isTablet() ? bar + 104 : 124;
    double w = 280 * s;
    double x = (containerFrame_.size.width - w) / 2;
    loginField_ = loginFieldWithFrame(CGRectMake(x, y, w, 30));
    passField_ = passFieldWithFrame(CGRectMake(x, y + 39, w, 30));
    cancelButton_ = cancelButtonWithFrame(CGRectMake(x, y + 91, 130 * s, 36));
    // The offset of 150 is the cancel button's 130 plus a gap of 20. The second button thus ends
    // at 280, flush with the fields, and the factor keeps that true on a tablet.
    loginButton_ = loginButtonWithFrame(CGRectMake(x + 150 * s, y + 91, 130 * s, 36));
    auto titleColor = buttonTitleColor();
    cancelButton_->setNormalTitleColor(titleColor);
    loginButton_->setNormalTitleColor(titleColor);
    // The controls go in after the background, so they lie above the picture.
    for (const std::shared_ptr<UIView>& v : {std::static_pointer_cast<UIView>(loginField_), std::static_pointer_cast<UIView>(passField_),
                                             std::static_pointer_cast<UIView>(cancelButton_), std::static_pointer_cast<UIView>(loginButton_)})
        container->addSubview(v);
    setView(container);
}

// Gives null when there is no configuration or the picture's name is missing or empty;
// doLoadView() then sizes the screen without it.
UIImagePtr LoginViewController::loginImageBackground() const {
    SC_ASSERT_MAIN_THREAD();
    auto config = ListShopConfig::get();
    if (!config) return nullptr;
    bool present = false;
    std::string name = config->getString(kShop, "loginBackground", &present);
    return present && !name.empty() ? UIImage::imageNamed(name) : nullptr;
}

std::shared_ptr<UIView> LoginViewController::backgroundViewWithFrame(const CGRect& frame, UIImagePtr image) {
    SC_ASSERT_MAIN_THREAD();
    auto view = std::make_shared<UIImageView>(frame);
    // Fits the picture without distorting it. Where its proportions differ from the frame, the
    // container's white shows at the edges.
    view->setContentMode(UIViewContentMode::ScaleAspectFit);
    view->setImage(std::move(image));
    return view;
}

namespace {
// Holds what the name and password fields have in common; the callers add the hint, the label and
// the secure entry. Capitalization and correction are off because they would alter what the user
// types as a name or password.
std::shared_ptr<UITextField> loginFormField(const CGRect& frame, const std::shared_ptr<UITextFieldDelegate>& delegate) {
    auto f = std::make_shared<UITextField>(frame);
    f->setBorderStyle(UITextBorderStyle::RoundedRect);
    f->setReturnKeyType(UIReturnKeyType::Next);
    f->setFont(ScreenLook::font("mainViewFontBold"));
    f->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // Keeps the prefilled name when the field gets the focus, which happens on a tablet as soon as
    // the screen appears.
    f->setClearsOnBeginEditing(false);
    f->setContentVerticalAlignment(UIControlContentVerticalAlignment::Center);
    f->traits().autocapitalizationType = UITextAutocapitalizationType::None;
    f->traits().autocorrectionType = UITextAutocorrectionType::No;
    f->setDelegate(delegate);
    return f;
}
}  // namespace

std::shared_ptr<UITextField> LoginViewController::loginFieldWithFrame(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    auto f = loginFormField(frame, std::dynamic_pointer_cast<UITextFieldDelegate>(selfPtr()));
    f->setPlaceholder(localized("login_username_hint"));
    f->setAccessibilityLabel("username");
    // The name was kept by loginWithUsername() at the last successful login. After a cancel there
    // is none, and the field starts empty.
    if (auto last = SyncFlowServices::shared()->lastUsername()) f->setText(*last);
    return f;
}

std::shared_ptr<UITextField> LoginViewController::passFieldWithFrame(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    auto f = loginFormField(frame, std::dynamic_pointer_cast<UITextFieldDelegate>(selfPtr()));
    f->setPlaceholder(localized("login_password_hint"));
    f->setAccessibilityLabel("password");
    f->setSecureTextEntry(true);
    return f;
}

namespace {
// The application's button in the configured font; the tint it is given becomes the configured bar tint.
std::shared_ptr<ZDRButton> loginFormButton(const CGRect& frame, const std::string& title, const char* tint) {
    auto b = std::make_shared<ZDRButton>(frame, ScreenLook::font("mainViewFontBold"), title);
    b->setTintColor(ScreenLook::color(tint));
    return b;
}
}  // namespace

std::shared_ptr<ZDRButton> LoginViewController::cancelButtonWithFrame(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    auto b = loginFormButton(frame, localized("button_cancel"), "cancelButtonColor");
    // The screen owns the button and the button holds the handler, so a strong pointer in the
    // handler would form a cycle and neither would be freed. If the screen is gone, lock() gives
    // null and the tap does nothing.
    std::weak_ptr<LoginViewController> weak = std::static_pointer_cast<LoginViewController>(selfPtr());
    b->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->cancelButtonPressed();
    }, UIControlEventTouchUpInside);
    return b;
}

std::shared_ptr<ZDRButton> LoginViewController::loginButtonWithFrame(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    auto b = loginFormButton(frame, localized("button_login"), "loginButtonColor");
    // Weak for the same reason as in the cancel button's handler.
    std::weak_ptr<LoginViewController> weak = std::static_pointer_cast<LoginViewController>(selfPtr());
    b->addTarget(this, [weak](UIControl&, const UIEvent*) {
        if (auto self = weak.lock()) self->login();
    }, UIControlEventTouchUpInside);
    return b;
}

platform::UIColorPtr LoginViewController::buttonTitleColor() {
    // The screen's buttons share one title colour: the login button's when configured, else the cancel
    // button's (the later setting holds for both).
    bool present = false;
    auto login = ListShopConfig::getColor(kShop, "loginButtonTextColor", &present);
    if (present) return login;
    // The second lookup reuses the flag, so it now speaks for the cancel button's colour. If
    // neither colour is configured the result is null.
    auto cancel = ListShopConfig::getColor(kShop, "cancelButtonTextColor", &present);
    return present ? cancel : nullptr;
}

std::shared_ptr<UIToolbar> LoginViewController::toolbar(const CGRect& frame) {
    SC_ASSERT_MAIN_THREAD();
    auto bar = std::make_shared<UIToolbar>(frame);
    auto label = std::make_shared<UILabel>(CGRectZero);
    label->setFont(ListShopConfig::getFont(kShop, "extraLargeFontBold"));
    bool present = false;
    auto color = ListShopConfig::getColor(kShop, "kelmoGrey", &present);
    // Black is the fallback when the colour is not configured, so the title stays readable on a
    // shop without it.
    label->setTextColor(present ? color : UIColor::blackColor());
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(localized("login"));
    label->sizeToFit();
    bar->setItems({std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace),
                   std::make_shared<UIBarButtonItem>(std::static_pointer_cast<UIView>(label)),
                   std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::FlexibleSpace)});
    return bar;
}

void LoginViewController::viewWillAppear(bool animated) {
    // The keyboard and orientation notifications change nothing on this screen.
    ScreenViewController::viewWillAppear(animated);
}

void LoginViewController::viewWillDisappear(bool animated) { ScreenViewController::viewWillDisappear(animated); }

void LoginViewController::viewDidAppear(bool animated) {
    SC_ASSERT_MAIN_THREAD();
    ScreenViewController::viewDidAppear(animated);
    // Brings up the keyboard at once on a tablet; on a phone the user taps a field first.
    if (isTablet() && loginField_) loginField_->becomeFirstResponder();
}

// Return in the name field moves to the password, and Return in the password field starts the
// login. The fields are told apart by address. The result false keeps the field from doing its
// default handling of the key.
bool LoginViewController::textFieldShouldReturn(UITextField& field) {
    if (&field == loginField_.get()) {
        passField_->becomeFirstResponder();
    } else if (&field == passField_.get()) {
        login();
    }
    return false;
}

void LoginViewController::textFieldDidEndEditing(UITextField& field) { field.resignFirstResponder(); }

// Takes the focus from the fields, which also puts the keyboard away. The null test lets it run
// before the controls have been built.
void LoginViewController::finish() {
    SC_ASSERT_MAIN_THREAD();
    for (const std::shared_ptr<UIResponder>& r : {std::static_pointer_cast<UIResponder>(loginField_),
                                                  std::static_pointer_cast<UIResponder>(passField_),
                                                  std::static_pointer_cast<UIResponder>(loginButton_)})
        if (r) r->resignFirstResponder();
}

// Starts one request with the present entries. The button is disabled first, so that a second tap
// on it cannot start another request; each of the three onRequest methods enables it again.
void LoginViewController::login() {
    SC_ASSERT_MAIN_THREAD();
    loginButton_->setEnabled(false);
    finish();
    auto model = loginModel_.lock();
    // The shop comes from the model at the moment of the login, so a choice made earlier in the
    // flow is taken into account.
    uint32_t shop = model ? model->shopId() : kNoShopId;
    // The loader is kept in a member, so it outlives this method while the answer is awaited.
    loginRequestLoader_ = std::make_shared<webservice::LoginRequestLoader>(
        std::dynamic_pointer_cast<webservice::ResponseHandler>(selfPtr()), loginField_->text(), passField_->text(), shop);
    loginRequestLoader_->execute();
}

void LoginViewController::loginWithUsername(const std::string& username, const std::string& password) {
    SC_ASSERT_MAIN_THREAD();
    auto services = SyncFlowServices::shared();
    services->setLastUsername(username);
    services->didLoginUsername(username, password);
}

// Runs when the login has succeeded; the answer object itself is not used. The services learn of
// the login before the processor steps on, so that the next step can rely on it. If the processor
// is gone, the login is still recorded.
void LoginViewController::onRequestCompleted(const std::shared_ptr<Object>&) {
    SC_ASSERT_MAIN_THREAD();
    loginButton_->setEnabled(true);
    loginWithUsername(loginField_->text(), passField_->text());
    finish();
    if (auto processor = processor_.lock()) processor->nextWithTransitionType(1);
}

// The entries and the flow stay as they are, so the user can correct the fields and try again.
void LoginViewController::onRequestFailed(const ErrorPtr&) { loginButton_->setEnabled(true); }

void LoginViewController::onRequestCancelled() { loginButton_->setEnabled(true); }

// Forgets the remembered name before leaving, so the next form starts with an empty name field.
// Step 2 tells the processor of the cancel, as opposed to 1 after a successful login.
void LoginViewController::cancelButtonPressed() {
    SC_ASSERT_MAIN_THREAD();
    SyncFlowServices::shared()->setLastUsername(std::nullopt);
    if (auto processor = processor_.lock()) processor->nextWithTransitionType(2);
}
