#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "platform/ui/UIViewController.h"

namespace platform {

class UINavigationController;

enum class URLMapKind : int { Push = 0, Shared = 1, Modal = 2, ModalWithTransition = 3 };

// What a navigation opens: the URL, the query handed to the controller, the URL of the controller that is to
// hold it (opened first when it is not shown), and whether to animate.
struct URLAction {
    std::string url;
    NavigatorQuery query;
    std::string parentURL;
    bool animated = false;
    // The transition of a modal entry (0 none; the map's entry gives it otherwise).
    int transition = 0;

    URLAction() = default;
    explicit URLAction(std::string u, bool a = false) : url(std::move(u)), animated(a) {}
    URLAction& applyQuery(NavigatorQuery q) { query = std::move(q); return *this; }
    URLAction& applyAnimated(bool a) { animated = a; return *this; }
    URLAction& applyParentURL(std::string p) { parentURL = std::move(p); return *this; }
};

// Makes the controller of an entry whose target is an object's method: the matched segments of the pattern's
// parenthesised parts and the query.
using URLMapFactory =
    std::function<std::shared_ptr<UIViewController>(const std::vector<std::string>& arguments, const NavigatorQuery& query)>;

// The URL map: patterns "<scheme>://<path>" whose segments are literal, or a method name in parentheses
// ("(initWithArticle:)") that matches any one segment; "*" alone is the fallback for every URL no other entry
// matches. Among the patterns that match, the one whose first literal segment comes where another has a
// parameter wins (literals before parameters, segment by segment); among equals the first registered.
class URLMap {
public:
    struct Entry {
        std::string pattern;
        URLMapKind kind = URLMapKind::Push;
        std::string className;        // a controller class of the class registry, or
        URLMapFactory factory;        // an object's method
        int transition = 0;
        std::string selector;         // the parenthesised names joined, with "query:" appended; empty for none
        std::string scheme;
        std::vector<std::string> segments;
    };
    struct Match {
        const Entry* entry = nullptr;
        std::vector<std::string> arguments;
    };

    void from(const std::string& pattern, URLMapKind kind, const std::string& className, int transition = 0);
    void from(const std::string& pattern, URLMapKind kind, URLMapFactory factory, int transition = 0);
    // Shorthands of the four kinds.
    void fromPush(const std::string& pattern, const std::string& className) { from(pattern, URLMapKind::Push, className); }
    void fromShared(const std::string& pattern, const std::string& className) { from(pattern, URLMapKind::Shared, className); }
    void fromModal(const std::string& pattern, const std::string& className) { from(pattern, URLMapKind::Modal, className); }
    void fromModalWithTransition(const std::string& pattern, const std::string& className, int transition) {
        from(pattern, URLMapKind::ModalWithTransition, className, transition);
    }
    // Removes every entry of the pattern.
    void removeURL(const std::string& pattern);
    void removeAll() { entries_.clear(); }

    // The entry for the URL (the fallback when nothing else matches), or none.
    Match match(const std::string& url) const;
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

class URLNavigator;

// Who holds the navigator's root controller: the application (its window) by default.
class URLNavigatorRootContainer {
public:
    virtual ~URLNavigatorRootContainer() = default;
    virtual void navigatorSetRootViewController(URLNavigator& navigator, const std::shared_ptr<UIViewController>& controller) = 0;
};

class URLNavigatorDelegate {
public:
    virtual ~URLNavigatorDelegate() = default;
    virtual bool navigatorShouldOpenURL(URLNavigator&, const std::string&) { return true; }
    virtual void navigatorWillOpenURL(URLNavigator&, const std::string&, const std::shared_ptr<UIViewController>&) {}
};

// The URL navigator: opens controllers by URL. A controller is made from its entry (a class of the class
// registry, created and given initWithNavigatorURL or, for a pattern with a parenthesised initialiser, 
// initWithNavigatorSelector with the matched segments; or an object's method), then shown by the entry's kind:
// - the first controller opened becomes the root (wrapped in a navigation controller when it cannot contain
//   controllers); a container opened by a modal entry replaces the root (the start screen hands over to the
//   main tabs so);
// - push: pushed on the navigation controller of the parent (the action's parent URL, opened first when it is
//   not shown, else the top controller); a tab controller selects it when it is one of its tabs;
// - shared: one controller per URL, kept and shown again on every later opening (tab roots);
// - modal and modal with transition: presented by the top controller, in a navigation controller of its own
//   when it cannot contain controllers, with the entry's transition (2: cross-dissolve).
// An entry that gives no controller opens nothing. Every opening is logged (openedURLs). Main thread only.
class URLNavigator {
public:
    URLNavigator();
    ~URLNavigator();
    // The application's navigator.
    static URLNavigator& shared();

    URLMap& urlMap() { return map_; }
    void setRootContainer(const std::shared_ptr<URLNavigatorRootContainer>& container) { rootContainer_ = container; }
    void setDelegate(const std::shared_ptr<URLNavigatorDelegate>& delegate) { delegate_ = delegate; }
    // The window that holds the root when no root container is set (the key window when none).
    void setWindow(const std::shared_ptr<UIWindow>& window) { window_ = window; }
    // The navigation controllers the navigator makes (the application gives its bars their tint here).
    void setNavigationControllerFactory(std::function<std::shared_ptr<UINavigationController>()> factory) {
        navFactory_ = std::move(factory);
    }
    std::shared_ptr<UINavigationController> makeNavigationController() const;
    // Called with every controller the navigator makes, before its initialiser runs (the application hands
    // the screen its services here).
    void setControllerPreparer(std::function<void(UIViewController&)> prepare) { preparer_ = std::move(prepare); }
    const std::function<void(UIViewController&)>& controllerPreparer() const { return preparer_; }

    std::shared_ptr<UIViewController> openURLAction(const URLAction& action);
    std::shared_ptr<UIViewController> openURL(const std::string& url, bool animated = false) {
        return openURLAction(URLAction(url, animated));
    }
    // The controller for the URL without showing it: a shared entry's kept controller (made on first use),
    // else a new one; none when no entry gives one.
    std::shared_ptr<UIViewController> controllerForURL(const std::string& url, const NavigatorQuery& query = {});
    // The controller itself when it can contain controllers, else a new navigation controller with it as root.
    std::shared_ptr<UIViewController> rootControllerForController(const std::shared_ptr<UIViewController>& controller);

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);
    // The controller on top: from the root through what is presented and through each container's shown
    // child (top of a navigation stack, selected tab, detail pane) to the last.
    std::shared_ptr<UIViewController> topViewController() const;
    // The navigation controller shown on top, if any.
    std::shared_ptr<UINavigationController> topNavigationController() const;
    // Forgets the root, the shared controllers and what is presented (the interface is rebuilt after).
    void removeAllViewControllers();

    struct OpenedURL {
        std::string url;
        NavigatorQuery query;
        std::string parentURL;
        bool animated = false;
        std::string controllerClass;  // empty when nothing was opened
    };
    const std::vector<OpenedURL>& openedURLs() const { return log_; }
    void clearLog() { log_.clear(); }

private:
    std::shared_ptr<UIViewController> makeController(const URLMap::Match& match, const std::string& url,
                                                     const NavigatorQuery& query);
    void present(const std::shared_ptr<UIViewController>& controller, const std::shared_ptr<UIViewController>& parent,
                 URLMapKind kind, int transition, bool animated);
    URLMap map_;
    std::shared_ptr<UIViewController> root_;
    std::map<std::string, std::shared_ptr<UIViewController>> shared_;
    std::weak_ptr<URLNavigatorRootContainer> rootContainer_;
    std::weak_ptr<URLNavigatorDelegate> delegate_;
    std::weak_ptr<UIWindow> window_;
    std::function<std::shared_ptr<UINavigationController>()> navFactory_;
    std::function<void(UIViewController&)> preparer_;
    std::vector<OpenedURL> log_;
};

}  // namespace platform
