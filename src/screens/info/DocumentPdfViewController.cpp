/*
 * Shows one PDF from a local path in a web view and offers what can be done with it. The
 * navigator's query has to be read before the view is loaded, because loadView builds the file
 * request from the path stored then. The bar button leads to showActionChoices, which either
 * starts the mail or puts up a sheet whose answer comes back through
 * actionSheetClickedButtonAtIndex. A failed load arrives at didFailLoadWithError, which puts a
 * text in place of the page.
 */
#include "screens/info/DocumentPdfViewController.h"
#include <filesystem>
#include "platform/Log.h"
#include "platform/ThreadChecker.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UIScreen.h"
#include "screens/info/PageMessage.h"
#include "platform/ui/URLNavigator.h"
#include "screens/common/SocialSharingCenter.h"
#include "shell/DelegateScreenServices.h"
#include "toolkit/services/NavigationServices.h"
#include "toolkit/services/ScreenPartServices.h"
#include "shell/ZDRURL.h"
#include "toolkit/ZDRViewAdditions.h"

using namespace platform;

DocumentPdfViewController::DocumentPdfViewController() { setHidesBottomBarWhenPushed(false); }

// Tests the field itself, since webView() would make a view just to take it down. The delegate is
// cleared before loading is stopped, so that stopping cannot report into an object that is being
// destroyed.
DocumentPdfViewController::~DocumentPdfViewController() {
    if (!webView_) return;
    webView_->removeFromSuperview();
    webView_->setDelegate(nullptr);
    webView_->stopLoading();
}

// A value that is missing or of another type is passed over and leaves its field as it was: an
// empty path, no article, no title set here.
void DocumentPdfViewController::initWithNavigatorURL(const std::string&, const NavigatorQuery& query) {
    auto path = query.find("pdfPath");
    if (path != query.end() && path->second.isString()) pdfPath_ = path->second.string();
    auto title = query.find("pdfTitle");
    if (title != query.end() && title->second.isString()) setTitle(title->second.string());
    auto article = query.find("articleId");
    if (article != query.end() && article->second.isNumber()) articleId_ = uint32_t(article->second.toInt());
}

const std::shared_ptr<UIWebView>& DocumentPdfViewController::webView() {
    if (!webView_) {
        webView_ = std::make_shared<UIWebView>(CGRectZero);
        webView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
        webView_->setUserInteractionEnabled(true);
        webView_->setDataDetectorTypes(0);
        webView_->setScalesPageToFit(true);
    }
    return webView_;
}

void DocumentPdfViewController::loadView() {
    SC_ASSERT_MAIN_THREAD();
    CGRect frame = UIScreen::mainScreen()->applicationFrame();
    // The root starts smaller than the screen: an application frame of 320 by 480 gives 320 by 387
    // (480 - 44 - 49). Both masks below let root and web view follow later size changes.
    auto root = std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height - 44 - 49));
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
    webView()->setFrame(root->bounds());
    webView()->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    root->addSubview(webView());
    // Set before the request, so that a load failing early already finds its delegate.
    webView()->setDelegate(std::dynamic_pointer_cast<UIWebViewDelegate>(selfPtr()));
    webView()->loadRequest("file://" + pdfPath_);

    // The button is kept by this controller's own navigation item; a strong reference in its
    // handler would close a circle and keep both alive.
    std::weak_ptr<DocumentPdfViewController> weak = std::static_pointer_cast<DocumentPdfViewController>(selfPtr());
    auto action = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Action, [weak](UIBarButtonItem& item) {
        auto self = weak.lock();
        if (!self) return;
        auto items = self->navigationItem()->rightBarButtonItems();
        self->showActionChoices(items.empty() ? nullptr : items.front());
        (void)item;
    });
    navigationItem()->setRightBarButtonItem(action, false);
}

std::vector<std::string> DocumentPdfViewController::actionChoices() const {
    std::vector<std::string> choices{localized("with_mail")};
    if (articleId_) choices.push_back(localized("show_article"));
    return choices;
}

void DocumentPdfViewController::showActionChoices(const std::shared_ptr<UIBarButtonItem>& sender) {
    SC_ASSERT_MAIN_THREAD();
    // The sheet stays set until one of its buttons is pressed, so a second tap on the bar button
    // meanwhile does nothing.
    if (actionSheet_) return;
    auto choices = actionChoices();
    if (choices.size() == 1) {
        openEmailController();
        return;
    }
    actionSheet_ = std::make_shared<UIActionSheet>(localized("datasheet"),
                                                   std::dynamic_pointer_cast<UIActionSheetDelegate>(selfPtr()),
                                                   std::string(), std::string(), choices);
    // Added after the choices, so that it stands last; the index it is given is then marked as the
    // cancel button's.
    actionSheet_->setCancelButtonIndex(actionSheet_->addButtonWithTitle(localized("cancel")));
    ZDRAdditions::showFromViewController(*actionSheet_, *this, sender);
}

// Buttons are told apart by their localized title, not by index, so the order in actionChoices can
// change freely. The titles must come from the same keys in both places.
void DocumentPdfViewController::actionSheetClickedButtonAtIndex(UIActionSheet& sheet, long index) {
    std::string pressed = sheet.buttonTitleAtIndex(index);
    if (pressed == localized("with_mail")) {
        openEmailController();
    } else if (pressed == localized("show_article") && articleId_) {
        NavigatorQuery query{{"articleDetailSearch", Value(true)}};
        auto url = ZDRURL::URL(services().store(), "catalog/article/detail/" + std::to_string(*articleId_));
        if (auto navigation = services().navigation())
            navigation->navigator().openURLAction(URLAction(url, true).applyQuery(std::move(query)));
    }
    // Reached for cancel as well as for a choice; without it the guard in showActionChoices would
    // block the next sheet.
    actionSheet_.reset();
}

void DocumentPdfViewController::didFailLoadWithError(UIWebView&, const ErrorPtr& error) {
    SC_ASSERT_MAIN_THREAD();
    SC_LOG_WNG("The data sheet " + pdfPath_ + " could not be shown: " + (error ? error->description() : std::string("no error given")));
    webView()->setHidden(true);
    // The label is made at the first failure and used again at later ones.
    if (!message_) {
        message_ = makePageMessage(view()->bounds(), UIColor::darkGrayColor(), "document message");
        view()->addSubview(message_);
    }
    message_->setText(localized("document_load_error"));
    message_->setHidden(false);
}

void DocumentPdfViewController::openEmailController() {
    // The file is read when the mail is made: gone by then (its folder emptied or replaced by another opening),
    // the mail would leave without the data sheet it was asked for.
    std::error_code error;
    // With the error code given, a path that cannot be examined yields false instead of throwing,
    // and so counts as a file that is gone.
    if (pdfPath_.empty() || !std::filesystem::is_regular_file(pdfPath_, error)) {
        SC_LOG_WNG("The data sheet " + pdfPath_ + " is no longer on the device; no mail was made");
        auto alert = std::make_shared<UIAlertView>(localized("error"), localized("document_not_mailed"), nullptr,
                                                   localized("ok"));
        alert->show();
        return;
    }
    auto parts = services().parts();
    // Without services, or with a centre of another type, the pointer is null and no mail is
    // started. A missing article is passed on as 0.
    auto centre = std::dynamic_pointer_cast<SocialSharingCenter>(parts ? parts->socialSharingCenter() : nullptr);
    if (centre) centre->sendPdfWithEmail(pdfPath_, articleId_.value_or(0));
}
