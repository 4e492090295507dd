#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWebView.h"
#include "toolkit/ScreenViewController.h"

// One data-sheet PDF ("documents/pdf", query "pdfPath", "pdfTitle" and, from the account's list, "articleId"),
// shown page by page by the web view, with an action button: the PDF by e-mail through the sharing centre and,
// with an article, that article's detail. With only the mail to offer, the button starts it at once; otherwise an
// action sheet offers the choices, one sheet at a time. A PDF that cannot be shown (its file gone or unreadable,
// its bytes damaged) leaves no blank page: the screen says so (messageLabel) and the log names the file; a mail
// asked for once the file is gone is not sent without it, the user is told instead. Main thread only.
class DocumentPdfViewController : public ScreenViewController,
                                  public platform::UIActionSheetDelegate,
                                  public platform::UIWebViewDelegate {
public:
    DocumentPdfViewController();
    ~DocumentPdfViewController() override;
    void initWithNavigatorURL(const std::string& url, const platform::NavigatorQuery& query) override;

    // Made on first use: flexible width, page scaled to fit, no data detectors.
    const std::shared_ptr<platform::UIWebView>& webView();
    void loadView() override;
    bool shouldAutorotateToInterfaceOrientation(platform::UIInterfaceOrientation) const override { return true; }

    // The localised texts of the choices, in order.
    std::vector<std::string> actionChoices() const;
    void showActionChoices(const std::shared_ptr<platform::UIBarButtonItem>& sender);
    void openEmailController();
    void actionSheetClickedButtonAtIndex(platform::UIActionSheet& sheet, long index) override;
    void didFailLoadWithError(platform::UIWebView&, const platform::ErrorPtr& error) override;

    const std::string& pdfPath() const { return pdfPath_; }
    std::optional<uint32_t> articleId() const { return articleId_; }
    const std::shared_ptr<platform::UIActionSheet>& actionSheet() const { return actionSheet_; }
    // The message of a PDF that cannot be shown; none until one is shown.
    const std::shared_ptr<platform::UILabel>& messageLabel() const { return message_; }
    std::string className() const override { return "DocumentPdfViewController"; }

private:
    std::string pdfPath_;
    std::optional<uint32_t> articleId_;
    std::shared_ptr<platform::UIWebView> webView_;
    std::shared_ptr<platform::UIActionSheet> actionSheet_;
    std::shared_ptr<platform::UILabel> message_;
};
