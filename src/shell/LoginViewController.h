#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UITextField.h"
#include "shell/SyncFlow.h"
#include "toolkit/ScreenViewController.h"
#include "toolkit/ZDRButton.h"
#include "webservice/AsyncLoader.h"

// The generic login step of a flow: a background picture, a user name and a password field, a cancel and a
// login button (the application's ZDRButton, so both take the configured bar tint; their title colour is the
// configured "loginButtonTextColor", else "cancelButtonTextColor"). Logging in sends a login request for the
// model's shop; on success the application records the login and the flow moves on (transition 1);
// cancelling moves it on with transition 2. A failed request re-enables the login button and keeps the texts;
// the loader shows its own error alert. Nothing is checked before sending: the server decides. The model and
// the processor are not owned. Main thread only.
class LoginViewController : public ScreenViewController,
                            public platform::UITextFieldDelegate,
                            public webservice::ResponseHandler {
public:
    // With the sync flow as model and processor.
    LoginViewController();
    LoginViewController(std::weak_ptr<LoginModel> model, std::weak_ptr<FlowProcessor> processor);
    void initWithModel(std::weak_ptr<LoginModel> model, std::weak_ptr<FlowProcessor> processor);

    void loadView() override;
    virtual void doLoadView();
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    platform::UIImagePtr loginImageBackground() const;
    std::shared_ptr<platform::UIView> backgroundViewWithFrame(const platform::CGRect& frame, platform::UIImagePtr image);
    std::shared_ptr<platform::UITextField> loginFieldWithFrame(const platform::CGRect& frame);
    std::shared_ptr<platform::UITextField> passFieldWithFrame(const platform::CGRect& frame);
    std::shared_ptr<ZDRButton> cancelButtonWithFrame(const platform::CGRect& frame);
    std::shared_ptr<ZDRButton> loginButtonWithFrame(const platform::CGRect& frame);
    // The title colour of both buttons; none: the shared appearance's.
    static platform::UIColorPtr buttonTitleColor();
    std::shared_ptr<platform::UIToolbar> toolbar(const platform::CGRect& frame);

    bool textFieldShouldReturn(platform::UITextField& field) override;
    void textFieldDidEndEditing(platform::UITextField& field) override;

    void login();
    void cancelButtonPressed();
    void loginWithUsername(const std::string& username, const std::string& password);
    void finish();

    void onRequestCompleted(const std::shared_ptr<platform::Object>& result) override;
    void onRequestFailed(const platform::ErrorPtr& error) override;
    void onRequestCancelled() override;

    const std::shared_ptr<platform::UITextField>& loginField() const { return loginField_; }
    const std::shared_ptr<platform::UITextField>& passField() const { return passField_; }
    const std::shared_ptr<ZDRButton>& cancelButton() const { return cancelButton_; }
    const std::shared_ptr<ZDRButton>& loginButton() const { return loginButton_; }
    const std::shared_ptr<webservice::AsyncLoader>& loginRequestLoader() const { return loginRequestLoader_; }
    const platform::CGRect& containerFrame() const { return containerFrame_; }

    std::string className() const override { return "LoginViewController"; }

protected:
    double toolbarHeight() const;
    std::weak_ptr<LoginModel> loginModel_;
    std::weak_ptr<FlowProcessor> processor_;
    platform::CGRect containerFrame_{};
    std::shared_ptr<platform::UITextField> loginField_, passField_;
    std::shared_ptr<ZDRButton> cancelButton_, loginButton_;
    std::shared_ptr<webservice::AsyncLoader> loginRequestLoader_;
};
