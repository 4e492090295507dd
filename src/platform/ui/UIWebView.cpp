/*
 * Shows HTML reduced to plain text, or a PDF document, in a view, and tells a delegate how each
 * load goes. A load starts in loadHTMLString or navigate, which ask the delegate, stop the running
 * load and call beginLoad; the content then goes to show or showPDF, and finish or fail reports
 * the end. The counter generation_ ties these steps together: a callback carries the number of its
 * load and does nothing once the counter has moved on. The history holds the URLs navigated to,
 * and tapLink, goBack, goForward and reload all lead back into navigate. Scripts are not run; a
 * few known ones are answered from the stored page.
 */
#include "platform/ui/UIWebView.h"
#include "platform/MainLoop.h"
#include "platform/Utf8.h"
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "platform/Bundle.h"
#include "platform/Directories.h"
#include "platform/HttpClient.h"
#include "platform/RunLoop.h"
#include "platform/ui/CGContext.h"
#include "platform/ui/CGPDFDocument.h"
#include "platform/ui/PDFView.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// Margin around the text. Measuring (contentHeight) and drawing (drawRect) both use it, so the
// lines wrap at the same width in both.
constexpr double kInset = 8;

// The one font for measuring and drawing; with two different ones the scroll height would not fit
// the drawn text.
UIFontPtr textFont() { return UIFont::systemFontOfSize(16); }

// Works byte by byte and keeps the length, so a position found in the result is valid in the
// original string; attribute relies on that. The unsigned char parameter matters: std::tolower is
// undefined for negative values.
std::string lowercasedMarkup(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}


// Text with its character references decoded; unknown references stay as written. "&nbsp;" stays a no-break
// space, so the words it joins ("EUR&nbsp;5,90", "livraison&nbsp;:") are never split at the end of a line.
std::string decodeEntities(std::string_view s) {
    // Names are compared with their case, since "auml" and "Auml" are different letters.
    static const std::pair<const char*, const char*> named[] = {
        {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\u00A0"},
        {"euro", "\u20AC"}, {"copy", "\u00A9"}, {"reg", "\u00AE"}, {"auml", "\u00E4"}, {"ouml", "\u00F6"},
        {"uuml", "\u00FC"}, {"Auml", "\u00C4"}, {"Ouml", "\u00D6"}, {"Uuml", "\u00DC"}, {"szlig", "\u00DF"},
    };
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        size_t semi;
        // The semicolon must come within ten bytes, so a lone ampersand in running text is not
        // paired with a semicolon far behind it. Without one the '&' is copied as it is.
        if (s[i] != '&' || (semi = s.find(';', i)) == std::string_view::npos || semi - i > 10) {
            out += s[i];
            continue;
        }
        std::string_view name = s.substr(i + 1, semi - i - 1);
        bool done = false;
        if (!name.empty() && name[0] == '#') {
            // For "&#x20AC;" the name is "#x20AC", so two characters are skipped and "20AC" is
            // read in base 16; "&#8364;" skips one and is read in base 10. Both give the euro
            // sign.
            bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
            std::string digits(name.substr(hex ? 2 : 1));
            char* end = nullptr;
            unsigned long cp = digits.empty() ? 0 : std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
            // The whole of the digits must have been consumed: "&#12z;" stays as written.
            if (end && *end == '\0' && !digits.empty()) {
                // A reference to nothing or beyond Unicode reads as U+FFFD, checked before the value is narrowed.
                appendUtf8(out, cp == 0 || cp > 0x10FFFF ? char32_t(0xFFFD) : char32_t(cp));
                done = true;
            }
        } else {
            for (auto [n, v] : named)
                if (name == n) {
                    out += v;
                    done = true;
                    break;
                }
        }
        // On success the loop goes on behind the semicolon, so decoded output is not decoded
        // again: "&amp;lt;" gives "&lt;". On failure just the '&' is copied and the scan resumes
        // right after it, so in "&foo&amp;" the second reference is still found.
        if (done) i = semi;
        else out += s[i];
    }
    return out;
}

// Whitespace runs become one space and lines are trimmed; line breaks ('\n') in a row make one, and a
// paragraph break ('\v') anywhere among them makes an empty line.
std::string tidy(const std::string& raw) {
    std::string out, line;
    bool pendingParagraph = false;
    // Ends the current line. An empty line leaves pendingParagraph set, so a paragraph break
    // survives further breaks until text follows; before the first line of output no break is
    // written. "a\n\v\n b " becomes "a", an empty line, then "b".
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (line.empty()) return;
        if (!out.empty()) out += pendingParagraph ? "\n\n" : "\n";
        out += line;
        line.clear();
        pendingParagraph = false;
    };
    for (char c : raw) {
        if (c == '\n' || c == '\v') {
            // The finished line goes out before the flag is set; the other way round the empty
            // line would land in front of it.
            flush();
            if (c == '\v') pendingParagraph = true;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f') {
            // Spaces at the start of a line are dropped. A no-break space is two other bytes in
            // UTF-8 and so takes the branch below and is kept.
            if (!line.empty() && line.back() != ' ') line += ' ';
        } else {
            line += c;
        }
    }
    flush();
    return out;
}

// Value of an attribute in a tag's text (without the angle brackets), with entities decoded; empty
// when it is missing. The name must be given in lower case, because it is sought in a lowercased
// copy; the value is cut from the original and keeps its case.
std::string attribute(const std::string& tag, const std::string& name) {
    std::string low = lowercasedMarkup(tag);
    size_t at = 0;
    while ((at = low.find(name, at)) != std::string::npos) {
        // The name must follow white space and lead to a '='. In "a data-href='x' href='y'" the
        // first "href" follows a '-', so the search moves on and the answer is "y".
        bool boundary = at > 0 && (low[at - 1] == ' ' || low[at - 1] == '\t' || low[at - 1] == '\n');
        size_t p = at + name.size();
        while (p < low.size() && low[p] == ' ') ++p;
        if (!boundary || p >= low.size() || low[p] != '=') {
            at = p;
            continue;
        }
        ++p;
        while (p < low.size() && low[p] == ' ') ++p;
        if (p >= tag.size()) return {};
        char quote = tag[p];
        if (quote == '"' || quote == '\'') {
            // A quoted value without its closing quote runs to the end of the tag.
            size_t end = tag.find(quote, p + 1);
            return decodeEntities(tag.substr(p + 1, end == std::string::npos ? std::string::npos : end - p - 1));
        }
        size_t end = tag.find_first_of(" \t\n>", p);
        return decodeEntities(tag.substr(p, end == std::string::npos ? std::string::npos : end - p));
    }
    return {};
}

// Position of the first match at or after from, ignoring ASCII case, or npos. A start beyond the
// end is clamped, which keeps the iterator within the text.
size_t findCaseless(const std::string& text, const std::string& what, size_t from) {
    auto it = std::search(text.begin() + std::ptrdiff_t(std::min(from, text.size())), text.end(), what.begin(), what.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
    return it == text.end() ? std::string::npos : size_t(it - text.begin());
}

// Codes used below: 1 for a path outside the permitted folders, 2 for a file or PDF that cannot be
// read, 3 for a file that is too large.
ErrorPtr webError(long code, const std::string& message) { return makeError(kWebViewErrorDomain, code, message); }

}  // namespace

// Draws the document's text.
class UIWebView::TextView : public UIView {
public:
    // Set by show, which must also call setNeedsDisplay for the new text to be drawn.
    std::string text;
    void drawRect(const CGRect&) override {
        CGContext* c = UIGraphicsGetCurrentContext();
        if (!c) return;
        CGRect b = bounds();
        c->setFillColor(UIColor::blackColor());
        c->drawText(text, CGRectMake(kInset, kInset, std::max(0.0, b.size.width - 2 * kInset), b.size.height), textFont(),
                    NSLineBreakMode::WordWrap, NSTextAlignment::Left);
    }
};

// Tells a tag, comment or declaration from a plain '<': a letter, '/', '!' or '?' must follow. A
// '<' as the last character is text.
bool UIWebView::opensMarkup(std::string_view html, size_t at) {
    if (at >= html.size() || html[at] != '<' || at + 1 >= html.size()) return false;
    const char next = html[at + 1];
    const bool letter = (next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z');
    return letter || next == '/' || next == '!' || next == '?';
}

// Walks the source once, sending text to the title or to raw and turning tags into break marks,
// '\n' for a line and '\v' for a paragraph, which tidy resolves at the end. "<h1>Hi</h1>a<br>b"
// gives three lines: "Hi", "a" and "b".
UIWebView::Document UIWebView::parseHTML(const std::string& html) {
    static const char* blocks[] = {"p", "/p", "br", "br/", "div", "/div", "li", "/li", "tr", "/tr", "h1", "/h1",
                                   "h2", "/h2", "h3", "/h3", "h4", "/h4", "h5", "/h5", "h6", "/h6", "ul", "/ul",
                                   "ol", "/ol", "table", "/table", "/title", "hr", "blockquote", "/blockquote"};
    Document doc;
    std::string raw;
    size_t i = 0;
    bool inTitle = false;
    std::string title;
    while (i < html.size()) {
        if (html[i] == '<' && !opensMarkup(html, i)) {
            // "Rohre < 20 mm", "<3": text, as a browser shows it, not a tag swallowing what follows.
            (inTitle ? title : raw) += '<';
            ++i;
            continue;
        }
        if (html[i] != '<') {
            size_t next = html.find('<', i);
            std::string_view chunk(html.data() + i, (next == std::string::npos ? html.size() : next) - i);
            if (inTitle) title.append(chunk);
            else raw.append(chunk);
            i = next == std::string::npos ? html.size() : next;
            continue;
        }
        if (html.compare(i, 4, "<!--") == 0) {
            // The search starts behind the opening mark. A comment that is not closed swallows the
            // rest of the document.
            size_t end = html.find("-->", i + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        size_t close = html.find('>', i);
        if (close == std::string::npos) break;  // a cut-off tag: the rest is no text
        std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        // The name ends at white space or a slash. For a closing tag the search starts at 1, so
        // its leading slash is kept: "/p" stays "/p", while "br/" gives "br".
        std::string name = lowercasedMarkup(tag.substr(0, tag.find_first_of(" \t\n/", tag[0] == '/' ? 1 : 0)));
        if (name.empty() && !tag.empty() && tag[0] == '/') name = "/";
        if (name == "script" || name == "style") {
            // Their content is never text (and never run).
            size_t end = findCaseless(html, "</" + name, i);
            // Without a closing tag parsing stops here, but the text gathered so far is still
            // returned.
            if (end == std::string::npos) break;
            close = html.find('>', end);
            i = close == std::string::npos ? html.size() : close + 1;
            continue;
        }
        if (name == "title") inTitle = true;
        if (name == "/title") inTitle = false;
        if (name == "a") {
            // Collected as written; show resolves them against the document's URL. An anchor
            // without href adds nothing.
            std::string href = attribute(tag, "href");
            if (!href.empty()) doc.links.push_back(href);
        }
        // Keeps neighbouring cells apart: a row with cells "a" and "b" reads "a b", and tidy drops
        // the space before the first.
        if (name == "td" || name == "th") raw += ' ';
        if (std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks)) raw += '\n';
        // Opening headings and both ends of a paragraph ask for an empty line. The digit test
        // keeps "hr" out, which has two letters as well.
        if (name == "p" || name == "/p" || (name.size() == 2 && name[0] == 'h' && std::isdigit((unsigned char)name[1])))
            raw += '\v';
    }
    // Entities are decoded only now that the tags are gone; done earlier, "&lt;b&gt;" would turn
    // into a tag and vanish from the text.
    doc.title = tidy(decodeEntities(title));
    doc.text = tidy(decodeEntities(raw));
    return doc;
}

std::string UIWebView::resolveURL(const std::string& base, const std::string& href) {
    if (href.empty()) return base;
    size_t colon = href.find(':');
    // A colon counts as a scheme's only before the first slash: "mailto:x" is returned unchanged,
    // "a/b:c" is a relative path. With no slash at all find gives npos, which is greater than any
    // position.
    if (colon != std::string::npos && href.find('/') > colon) return href;  // has a scheme
    size_t schemeEnd = base.find("://");
    if (href.rfind("//", 0) == 0) return (schemeEnd == std::string::npos ? "http:" : base.substr(0, schemeEnd + 1)) + href;
    std::string root = base;
    if (schemeEnd != std::string::npos) {
        // Starting behind "://" finds the first slash of the path, not those of the scheme. A base
        // without a path is its own root.
        size_t pathStart = base.find('/', schemeEnd + 3);
        root = pathStart == std::string::npos ? base : base.substr(0, pathStart);
    } else {
        root.clear();
    }
    if (href[0] == '/') return root + href;
    if (href[0] == '#' || href[0] == '?') {
        size_t cut = base.find(href[0]);
        return base.substr(0, cut) + href;
    }
    std::string dir = base.substr(0, base.find_first_of("?#"));
    size_t slash = dir.rfind('/');
    if (slash == std::string::npos || (schemeEnd != std::string::npos && slash < schemeEnd + 3)) return dir + "/" + href;
    return dir.substr(0, slash + 1) + href;
}

// The scroll view follows the size of this view by its mask; the text view has none, since
// layoutSubviews sets its frame from the text. The PDF view is made by showPDF when first needed.
UIWebView::UIWebView(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::whiteColor());
    scrollView_ = std::make_shared<UIScrollView>(bounds());
    scrollView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    textView_ = std::make_shared<TextView>();
    textView_->setBackgroundColor(UIColor::whiteColor());
    scrollView_->addSubview(textView_);
    addSubview(scrollView_);
}

UIWebView::~UIWebView() {
    // The handlers hold this view weakly and so do not keep it alive; a transfer still running has
    // to be cancelled here.
    if (connection_) connection_->cancel();
}

double UIWebView::contentHeight() const {
    SC_ASSERT_MAIN_THREAD();
    // At least 1, so a view that has no size yet still measures with a positive width. Without
    // text the result is the two margins, 16.
    double width = std::max(1.0, bounds().size.width - 2 * kInset);
    double height = text_.empty() ? 0 : sizeWithFont(text_, textFont(), CGSize{width, 0}, NSLineBreakMode::WordWrap).height;
    return std::ceil(height + 2 * kInset);
}

void UIWebView::layoutSubviews() {
    double height = contentHeight();
    // The text view fills at least the visible area, while the content size stays that of the
    // text: in a view 480 high, text of height 200 gets a frame of 480 and a content size of 200.
    textView_->setFrame(CGRectMake(0, 0, bounds().size.width, std::max(height, bounds().size.height)));
    scrollView_->setContentSize({bounds().size.width, height});
}

// Marks the load as running before the delegate hears of it; finish and fail report nothing unless
// this mark is set.
void UIWebView::beginLoad() {
    loading_ = true;
    if (auto d = delegate()) d->webViewDidStartLoad(*this);
}

// Replaces the shown document. html_ is kept for reload and for reading body attributes, and url_
// has to be set before the links are resolved against it.
void UIWebView::show(const std::string& html, const std::string& url) {
    Document doc = parseHTML(html);
    html_ = html;
    url_ = url;
    title_ = std::move(doc.title);
    text_ = std::move(doc.text);
    links_.clear();
    for (const auto& href : doc.links) links_.push_back(resolveURL(url_, href));
    textView_->text = text_;
    textView_->setNeedsDisplay();
    scrollView_->setHidden(false);
    if (pdfView_) pdfView_->setHidden(true);
    scrollView_->setContentOffset({0, 0});
    // Lays out at once, so the content size fits the new text when this returns and not only at
    // the next layout pass.
    setNeedsLayout();
    layoutIfNeeded();
}

bool UIWebView::isReadableFile(const std::string& path) {
    std::error_code ec;
    // Both paths are made canonical, so ".." and symbolic links are resolved before they are
    // compared. The file need not exist: a missing one can pass here and fails when it is opened.
    auto file = std::filesystem::weakly_canonical(path, ec);
    if (ec || path.empty()) return false;
    auto inside = [&](const std::string& root) {
        std::error_code rootError;
        auto base = std::filesystem::weakly_canonical(root, rootError);
        // Compares whole path components: from root "/app", "/app/a.html" is "a.html", but
        // "/app2/x" is "../app2/x" and is refused, which a comparison of leading characters would
        // let through. "." is the root itself and is refused too.
        auto rel = file.lexically_relative(base);
        return !rootError && !root.empty() && !rel.empty() && *rel.begin() != ".." && rel != ".";
    };
    if (inside(Bundle::main()->bundlePath())) return true;
    // The caches and temporary folders lie inside the data directory; a link out of them leads nowhere.
    return inside(Directories::dataDirectory()) &&
           (inside(Directories::cachesDirectory()) || inside(Directories::temporaryDirectory()));
}

// Answers false, with the current document untouched, when the bytes are no PDF that can be
// opened. Otherwise the text, links and source of the former page are cleared and the PDF view
// takes the place of the scroll view.
bool UIWebView::showPDF(const std::string& bytes, const std::string& url) {
    auto document = CGPDFDocument::createWithData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!document) return false;
    html_.clear();
    url_ = url;
    title_ = std::filesystem::path(url.substr(0, url.find_first_of("?#"))).filename().string();
    text_.clear();
    links_.clear();
    if (!pdfView_) {
        pdfView_ = std::make_shared<PDFView>(bounds());
        pdfView_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(pdfView_);
    }
    pdfView_->setFrame(bounds());
    pdfView_->setHidden(false);
    scrollView_->setHidden(true);
    pdfView_->setDocument(std::move(document));
    return true;
}

void UIWebView::finish() {
    if (!loading_) return;
    // Cleared before the delegate is called, because the delegate may start a new load from the
    // callback, and clearing afterwards would wipe that load's mark. The same holds in fail.
    loading_ = false;
    if (auto d = delegate()) d->webViewDidFinishLoad(*this);
}

void UIWebView::fail(const ErrorPtr& error) {
    if (!loading_) return;
    loading_ = false;
    if (auto d = delegate()) d->didFailLoadWithError(*this, error);
}

void UIWebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
    SC_ASSERT_MAIN_THREAD();
    // Asked before stopLoading, so a refusal leaves a running load alone.
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, baseURL, UIWebViewNavigationType::Other)) return;
    stopLoading();
    uint64_t generation = ++generation_;
    statusCode_ = 0;
    beginLoad();
    show(html, baseURL);
    // The text is shown already, but the end is reported from a later turn of the main loop, after
    // the caller has returned. A load or stop in between changes the counter and the report is
    // dropped.
    MainLoop::post(weak_from_this(), [this, generation] {
        if (generation_ == generation) finish();
    });
}

void UIWebView::loadRequest(const std::string& url) { navigate(url, UIWebViewNavigationType::Other, true); }

// Common path of requests, links, reload and history steps. With record false the history is left
// as it is, which reload, goBack and goForward need.
void UIWebView::navigate(const std::string& url, UIWebViewNavigationType type, bool record) {
    bool asked = askedAlready_;
    // The mark from tapLink holds for one navigation; clearing it first makes sure the next one
    // asks the delegate again.
    askedAlready_ = false;
    if (auto d = delegate(); !asked && d && !d->shouldStartLoadWithRequest(*this, url, type)) return;
    stopLoading();
    if (record) {
        // A new page drops the entries ahead of the current one: with a, b, c and position 0,
        // going to d leaves a, d and position 1.
        history_.resize(history_.empty() ? 0 : position_ + 1);
        history_.push_back(url);
        position_ = history_.size() - 1;
    }
    // Taken after stopLoading, which raises the counter too. The callbacks below keep this number
    // and compare it with the current one.
    uint64_t generation = ++generation_;
    statusCode_ = 0;
    // The view must be held by a shared_ptr; otherwise this pointer is empty and an HTTP answer
    // would be ignored.
    std::weak_ptr<UIWebView> weak = std::static_pointer_cast<UIWebView>(weak_from_this().lock());
    beginLoad();
    std::string low = lowercasedMarkup(url.substr(0, 8));
    if (low.rfind("http://", 0) == 0 || low.rfind("https://", 0) == 0) {
        auto body = std::make_shared<std::string>();
        // Shared by the handlers of this load. It starts as the requested URL and takes the one
        // the response names, so that relative links resolve against the page that was delivered.
        auto finalUrl = std::make_shared<std::string>(url);
        HttpHandlers handlers;
        handlers.response = [weak, generation, finalUrl](const HttpResponse& r) {
            if (!r.url.empty()) *finalUrl = r.url;
            if (auto self = weak.lock(); self && self->generation_ == generation) self->statusCode_ = r.status;
        };
        handlers.data = [body](const uint8_t* p, size_t n) { body->append(reinterpret_cast<const char*>(p), n); };
        handlers.finish = [weak, generation, body, finalUrl] {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            // Released before the delegate is told: a load started from its callback stores a new
            // connection, which a later reset would throw away.
            self->connection_.reset();
            self->show(*body, *finalUrl);
            self->finish();
        };
        handlers.failure = [weak, generation](const ErrorPtr& error) {
            auto self = weak.lock();
            if (!self || self->generation_ != generation) return;
            self->connection_.reset();
            self->fail(error);
        };
        HttpRequest request;
        request.url = url;
        // A page or document is read whole: no larger than a document the view would show.
        HttpLimits limits;
        limits.maxBodyBytes = CGPDFDocument::maxDocumentBytes();
        connection_ = HttpConnection::start(std::move(request), std::move(handlers), RunLoop::main(), limits);
        return;
    }
    // A file: only from the application bundle or the application's own caches and temporary folders, so a
    // document cannot make the view read the user's other files.
    std::string path = low.rfind("file://", 0) == 0 ? url.substr(7) : url;
    path = path.substr(0, path.find_first_of("?#"));
    ErrorPtr error;
    std::string html;
    // When file_size fails it returns the largest possible value, so the test of ec keeps a
    // missing file from being called too large; it goes on to the open and ends with code 2.
    if (!isReadableFile(path)) {
        error = webError(1, "not a file of the application bundle, caches or temporary folder: " + path);
    } else if (std::error_code ec; std::filesystem::file_size(path, ec) > CGPDFDocument::maxDocumentBytes() && !ec) {
        error = webError(3, "the file is larger than " + std::to_string(CGPDFDocument::maxDocumentBytes() >> 20) +
                                " MB, more than can be shown: " + path);
    } else {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        // Copying an empty file sets the fail flag of content, not of in, so an empty file is
        // shown as an empty document and not reported as an error.
        if (in) content << in.rdbuf();
        if (!in) error = webError(2, "cannot read " + path);
        else html = content.str();
    }
    // A PDF is known by its first bytes, not by the file's extension.
    if (!error && html.rfind("%PDF", 0) == 0) {
        if (!showPDF(html, url)) error = webError(2, "not a readable PDF: " + path);
    } else if (!error) {
        show(html, url);
    }
    // As in loadHTMLString, the outcome is reported on a later turn. After an error neither view
    // was changed, so the former document stays visible.
    MainLoop::post(weak, [generation, error](UIWebView& self) {
        if (self.generation_ != generation) return;
        if (error) self.fail(error);
        else self.finish();
    });
}

void UIWebView::reload() {
    SC_ASSERT_MAIN_THREAD();
    // A web address or file is fetched again without a new history entry. Other content, such as a
    // string loaded without a base URL, is shown again from the stored source.
    if (!url_.empty() && (url_.rfind("http", 0) == 0 || url_.rfind("file", 0) == 0 || url_.rfind("/", 0) == 0))
        navigate(url_, UIWebViewNavigationType::Reload, false);
    else if (!html_.empty())
        loadHTMLString(html_, url_);
}

void UIWebView::stopLoading() {
    SC_ASSERT_MAIN_THREAD();
    // Raising the counter silences callbacks already on their way. The delegate is not told of a
    // stop, and finish or fail coming later find loading_ cleared.
    ++generation_;
    if (connection_) {
        connection_->cancel();
        connection_.reset();
    }
    loading_ = false;
}

void UIWebView::goBack() {
    SC_ASSERT_MAIN_THREAD();
    if (!canGoBack()) return;
    // The position moves first and nothing is recorded, so the entries ahead remain for goForward.
    --position_;
    navigate(history_[position_], UIWebViewNavigationType::BackForward, false);
}

void UIWebView::goForward() {
    SC_ASSERT_MAIN_THREAD();
    if (!canGoForward()) return;
    ++position_;
    navigate(history_[position_], UIWebViewNavigationType::BackForward, false);
}

void UIWebView::tapLink(const std::string& href) {
    SC_ASSERT_MAIN_THREAD();
    std::string url = resolveURL(url_, href);
    // Recorded before the delegate is asked, so refused taps are in the list as well.
    linkTaps_.push_back(url);
    if (auto d = delegate(); d && !d->shouldStartLoadWithRequest(*this, url, UIWebViewNavigationType::LinkClicked)) return;
    std::string low = lowercasedMarkup(url.substr(0, 8));
    // Links of other kinds, such as "mailto:", end here once the delegate has been asked. A bare
    // path, which navigate would take as a file, is not followed from a link either.
    bool loadable = low.rfind("http://", 0) == 0 || low.rfind("https://", 0) == 0 || low.rfind("file://", 0) == 0;
    if (!loadable) return;
    // Asked once already; the delegate still hears that the load started and how it ended.
    askedAlready_ = true;
    navigate(url, UIWebViewNavigationType::LinkClicked, true);
}

// Recognises scripts by their exact text or, for body attributes, by their beginning; an unknown
// script gives an empty string. Each call is recorded in scriptCalls_.
std::string UIWebView::stringByEvaluatingJavaScriptFromString(const std::string& script) {
    SC_ASSERT_MAIN_THREAD();
    scriptCalls_.push_back(script);
    // Prepared answers come first and so can replace the built-in ones below.
    if (auto it = scriptAnswers_.find(script); it != scriptAnswers_.end()) return it->second;
    if (script == "document.title") return title_;
    // Reading an attribute of the body element: document.body.getAttribute("name") (or 'name').
    static const std::string bodyAttribute = "document.body.getAttribute(";
    if (script.rfind(bodyAttribute, 0) == 0) {
        std::string rest = script.substr(bodyAttribute.size());
        while (!rest.empty() && (rest.back() == ';' || rest.back() == ' ')) rest.pop_back();
        // Wants the same quote on both sides of the name and a closing parenthesis. For "class" in
        // quotes the rest is 8 characters long, and 8 - 3 leaves the 5 of the name. The length
        // test keeps a lone quote from matching itself.
        if (rest.size() >= 3 && rest.back() == ')' && (rest[0] == '"' || rest[0] == '\'') && rest[rest.size() - 2] == rest[0]) {
            std::string name = rest.substr(1, rest.size() - 3);
            size_t at = std::string::npos;
            // The character after "<body" must end the name, so a longer tag name starting with
            // the same letters is passed over and the search goes on behind it.
            for (size_t from = 0; (at = findCaseless(html_, "<body", from)) != std::string::npos; from = at + 5) {
                char next = at + 5 < html_.size() ? html_[at + 5] : '>';
                if (next == '>' || next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '/') break;
            }
            if (at == std::string::npos) return {};
            size_t close = html_.find('>', at);
            return attribute(html_.substr(at + 1, close == std::string::npos ? std::string::npos : close - at - 1), lowercasedMarkup(name));
        }
    }
    if (script == "document.body.scrollHeight" || script == "document.body.offsetHeight") {
        std::ostringstream os;
        // contentHeight rounds up to a whole number, so the answer has no fraction: "16" for a
        // page without text.
        os << contentHeight();
        return os.str();
    }
    return {};
}

}  // namespace platform
