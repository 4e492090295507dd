#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "platform/Error.h"
#include "platform/ui/UIScrollView.h"

namespace platform {

class UIWebView;
class HttpConnection;
class PDFView;

enum class UIWebViewNavigationType : int {
    LinkClicked = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = 5,
};

// The web view's delegate; every message is optional.
class UIWebViewDelegate {
public:
    virtual ~UIWebViewDelegate() = default;
    virtual bool shouldStartLoadWithRequest(UIWebView&, const std::string& /*url*/, UIWebViewNavigationType) {
        return true;
    }
    virtual void webViewDidStartLoad(UIWebView&) {}
    virtual void webViewDidFinishLoad(UIWebView&) {}
    virtual void didFailLoadWithError(UIWebView&, const ErrorPtr&) {}
};

// Error domain of the web view's own failures (a file outside the bundle, an unreadable file).
inline constexpr const char* kWebViewErrorDomain = "UIWebView";
// The platform's URL loading error domain and its time-out code, for loads that their owner gives up on.
inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
inline constexpr long NSURLErrorTimedOut = -1001;

// A stand-in for a web view: it renders no HTML. It loads a document (an HTML string with a base address, an
// http(s) address through the platform's HTTP client, or a file of the application bundle, caches or
// temporary folder; a PDF file is shown page by page), keeps its title,
// its text (tags dropped, entities decoded, scripts and styles left out, blocks on lines of their own) and its
// links, and draws the text. Its content height is the text's height laid out in the width less 8 points a
// side with the text metric in force, plus 8 above and below. Link taps and script calls are recorded; scripts
// in a document and scripts the application asks to evaluate are never run (a script call answers what a test
// or the driver set for it, or for "document.title" the title and for "document.body.scrollHeight" and
// "document.body.offsetHeight" the content height, and for document.body.getAttribute("name") that attribute of
// the document's body element, empty when it has none).
//
// Loading asks shouldStartLoadWithRequest first, then reports did-start; did-finish (or did-fail) arrives on a
// later turn of the main loop. Main thread only.
class UIWebView : public UIView {
public:
    explicit UIWebView(const CGRect& frame = CGRectZero);
    ~UIWebView() override;

    std::shared_ptr<UIWebViewDelegate> delegate() const { return delegate_.lock(); }
    // Not owned.
    void setDelegate(const std::shared_ptr<UIWebViewDelegate>& delegate) { delegate_ = delegate; }

    void loadHTMLString(const std::string& html, const std::string& baseURL);
    // http and https through the HTTP client; file URLs and plain paths from disk when the file lies inside the
    // main bundle or the application's caches or temporary folder (inside the data directory; links resolved),
    // else a load error. A PDF file is shown by a PDFView (pages, zoom, scroll) in place of the text, titled
    // with its file name.
    void loadRequest(const std::string& url);
    void reload();
    void stopLoading();
    bool isLoading() const { return loading_; }
    // The HTTP status the server answered for the document shown or loading (0 for one not read over HTTP). An
    // error status still shows the server's page, as a browser does: whether that is a failure is the owner's call.
    int statusCode() const { return statusCode_; }
    bool canGoBack() const { return position_ > 0; }
    bool canGoForward() const { return position_ + 1 < history_.size(); }
    void goBack();
    void goForward();

    const std::string& html() const { return html_; }
    const std::string& title() const { return title_; }
    const std::string& text() const { return text_; }
    // The document's address (the base address of an HTML string).
    const std::string& currentURL() const { return url_; }
    // The link targets of the document, resolved against its address, in document order.
    const std::vector<std::string>& links() const { return links_; }
    double contentHeight() const;
    const std::shared_ptr<UIScrollView>& scrollView() const { return scrollView_; }
    // The view that shows a PDF document while one is loaded (hidden otherwise; none before the first).
    const std::shared_ptr<PDFView>& pdfView() const { return pdfView_; }
    // Whether loadRequest reads the file.
    static bool isReadableFile(const std::string& path);

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    unsigned dataDetectorTypes() const { return dataDetectors_; }
    void setDataDetectorTypes(unsigned types) { dataDetectors_ = types; }

    // A tap on a link (an address as written in the document, resolved against it): recorded, put to the
    // delegate as a clicked link and followed when it agrees and the address is one the view loads.
    void tapLink(const std::string& href);
    const std::vector<std::string>& linkTaps() const { return linkTaps_; }
    // Recorded, never run.
    std::string stringByEvaluatingJavaScriptFromString(const std::string& script);
    const std::vector<std::string>& scriptCalls() const { return scriptCalls_; }
    void setScriptAnswer(const std::string& script, std::string answer) { scriptAnswers_[script] = std::move(answer); }

    // The address resolved against a base address.
    static std::string resolveURL(const std::string& base, const std::string& href);
    // What the document says, as the view keeps it.
    struct Document {
        std::string title, text;
        std::vector<std::string> links;  // as written
    };
    // A '<' not followed by a letter, '/', '!' or '?' is text, as a browser reads it ("bis < 10 mm").
    static Document parseHTML(const std::string& html);
    // True when the '<' at the offset starts markup (a tag, an end tag, a comment or declaration, a
    // processing instruction); false for any other character or offset.
    static bool opensMarkup(std::string_view html, size_t at);

    void layoutSubviews() override;

private:
    class TextView;
    void navigate(const std::string& url, UIWebViewNavigationType type, bool record);
    void show(const std::string& html, const std::string& url);
    bool showPDF(const std::string& bytes, const std::string& url);
    void finish();
    void fail(const ErrorPtr& error);
    void beginLoad();

    std::weak_ptr<UIWebViewDelegate> delegate_;
    std::shared_ptr<UIScrollView> scrollView_;
    std::shared_ptr<TextView> textView_;
    std::shared_ptr<PDFView> pdfView_;
    std::string html_, title_, text_, url_;
    std::vector<std::string> links_, linkTaps_, scriptCalls_;
    std::map<std::string, std::string> scriptAnswers_;
    std::vector<std::string> history_;
    size_t position_ = 0;
    bool loading_ = false, scalesPageToFit_ = false;
    bool askedAlready_ = false;  // a tapped link's navigation: the delegate was asked already
    unsigned dataDetectors_ = 0;
    int statusCode_ = 0;
    std::shared_ptr<HttpConnection> connection_;
    uint64_t generation_ = 0;  // loads superseded by a newer one report nothing
};

}  // namespace platform
