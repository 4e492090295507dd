/*
 * Turns a URL into a view controller and puts it on screen. Opening follows one path: the action
 * is logged, the delegate may refuse it, the map picks an entry, the parent URL is opened if
 * needed, the controller is made or taken from the shared ones, and the last step shows it by the
 * entry's kind. The map compares only the scheme and the path segments; a query in the URL plays
 * no part in the choice. The root controller is the state these steps share: showing, finding the
 * top and clearing all depend on it.
 */
#include "platform/ui/URLNavigator.h"
#include <algorithm>
#include "platform/ClassRegistry.h"
#include "platform/Log.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISplitViewController.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UIWindow.h"
#include "platform/ThreadChecker.h"

namespace platform {

namespace {

// "scheme://a/b/c?x=y" into the scheme and the path segments (the query part and a fragment dropped).
void splitURL(const std::string& url, std::string& scheme, std::vector<std::string>& segments) {
    segments.clear();
    scheme.clear();
    std::string rest = url;
    auto colon = rest.find("://");
    if (colon != std::string::npos) {
        scheme = rest.substr(0, colon);
        rest = rest.substr(colon + 3);
    }
    auto cut = rest.find_first_of("?#");
    if (cut != std::string::npos) rest.resize(cut);
    size_t start = 0;
    while (start <= rest.size()) {
        auto slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        if (slash > start) segments.push_back(rest.substr(start, slash - start));
        start = slash + 1;
    }
}

bool isParameter(const std::string& segment) {
    return segment.size() >= 2 && segment.front() == '(' && segment.back() == ')';
}

}  // namespace

// ---- URLMap

void URLMap::from(const std::string& pattern, URLMapKind kind, const std::string& className, int transition) {
    Entry e;
    e.pattern = pattern;
    e.kind = kind;
    e.className = className;
    e.transition = transition;
    splitURL(pattern, e.scheme, e.segments);
    for (auto& s : e.segments)
        if (isParameter(s)) e.selector += s.substr(1, s.size() - 2);
    if (!e.selector.empty()) e.selector += "query:";
    entries_.push_back(std::move(e));
}

void URLMap::from(const std::string& pattern, URLMapKind kind, URLMapFactory factory, int transition) {
    from(pattern, kind, std::string(), transition);
    entries_.back().factory = std::move(factory);
}

void URLMap::removeURL(const std::string& pattern) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.pattern == pattern; }),
                   entries_.end());
}

// The result points into entries_, so it holds only until the map is next changed.
URLMap::Match URLMap::match(const std::string& url) const {
    std::string scheme;
    std::vector<std::string> segments;
    splitURL(url, scheme, segments);
    Match best;
    std::vector<bool> bestShape;
    const Entry* fallback = nullptr;
    for (auto& e : entries_) {
        if (e.pattern == "*") {
            if (!fallback) fallback = &e;
            continue;
        }
        if (e.scheme != scheme || e.segments.size() != segments.size()) continue;
        std::vector<bool> shape;
        std::vector<std::string> arguments;
        bool ok = true;
        for (size_t i = 0; i < segments.size() && ok; ++i) {
            if (isParameter(e.segments[i])) {
                shape.push_back(false);
                arguments.push_back(segments[i]);
            } else {
                shape.push_back(true);
                ok = e.segments[i] == segments[i];
            }
        }
        if (!ok) continue;
        if (!best.entry || shape > bestShape) {
            best.entry = &e;
            best.arguments = std::move(arguments);
            bestShape = std::move(shape);
        }
    }
    if (!best.entry && fallback) best.entry = fallback;
    return best;
}

// ---- URLNavigator

URLNavigator::URLNavigator() = default;
URLNavigator::~URLNavigator() = default;

URLNavigator& URLNavigator::shared() {
    static URLNavigator navigator;
    return navigator;
}

std::shared_ptr<UINavigationController> URLNavigator::makeNavigationController() const {
    SC_ASSERT_MAIN_THREAD();
    // A factory that returns null is no error; the plain controller is used then.
    if (navFactory_)
        if (auto nav = navFactory_()) return nav;
    return std::make_shared<UINavigationController>();
}

std::shared_ptr<UIViewController> URLNavigator::rootControllerForController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (!controller || controller->canContainControllers()) return controller;
    auto nav = makeNavigationController();
    nav->setViewControllers({controller}, false);
    return nav;
}

std::shared_ptr<UIViewController> URLNavigator::makeController(const URLMap::Match& match, const std::string& url,
                                                               const NavigatorQuery& query) {
    const auto& e = *match.entry;
    // A factory takes precedence over the class name. Here the preparer can run only once the
    // factory has returned, while a registry class is prepared before its initialiser.
    if (e.factory) {
        auto made = e.factory(match.arguments, query);
        if (made && preparer_) preparer_(*made);
        return made;
    }
    auto controller = ClassRegistry::shared().createAs<UIViewController>(e.className);
    if (!controller) {
        SC_LOG_WNG("no view controller class " + e.className + " for " + url);
        return nullptr;
    }
    if (preparer_) preparer_(*controller);
    // An unknown selector is only logged: the controller is still returned, created and prepared
    // but without the URL's arguments.
    if (e.selector.empty()) controller->initWithNavigatorURL(url, query);
    else if (!controller->initWithNavigatorSelector(e.selector, match.arguments, query))
        SC_LOG_WNG(e.className + " has no initialiser " + e.selector + "; made plain for " + url);
    return controller;
}

std::shared_ptr<UIViewController> URLNavigator::controllerForURL(const std::string& url, const NavigatorQuery& query) {
    SC_ASSERT_MAIN_THREAD();
    auto match = map_.match(url);
    if (!match.entry) return nullptr;
    if (match.entry->kind == URLMapKind::Shared) {
        auto it = shared_.find(url);
        if (it != shared_.end()) return it->second;
        auto controller = makeController(match, url, query);
        if (controller) shared_[url] = controller;
        return controller;
    }
    return makeController(match, url, query);
}

void URLNavigator::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    SC_ASSERT_MAIN_THREAD();
    if (root_ == controller) return;
    // root_ is set before the container or window is told, so code called from there already sees
    // the new root. A live root container takes the controller alone; the window is tried only
    // without one, and with no window at all the root is just remembered.
    root_ = controller;
    if (auto container = rootContainer_.lock()) {
        container->navigatorSetRootViewController(*this, controller);
        return;
    }
    auto window = window_.lock();
    if (!window) window = UIWindow::keyWindow();
    if (window) window->setRootViewController(controller);
}

std::shared_ptr<UIViewController> URLNavigator::topViewController() const {
    SC_ASSERT_MAIN_THREAD();
    auto c = root_;
    while (c) {
        // A presented controller covers the one that presents it, so it is followed before any
        // child.
        if (auto presented = c->presentedViewController()) {
            c = presented;
            continue;
        }
        auto next = c->topSubcontroller();
        // A container that names itself or nothing as its top ends the walk.
        if (!next || next == c) break;
        c = next;
    }
    return c;
}

std::shared_ptr<UINavigationController> URLNavigator::topNavigationController() const {
    SC_ASSERT_MAIN_THREAD();
    auto top = topViewController();
    if (!top) return nullptr;
    if (auto nav = std::dynamic_pointer_cast<UINavigationController>(top)) return nav;
    return top->navigationController();
}

void URLNavigator::removeAllViewControllers() {
    SC_ASSERT_MAIN_THREAD();
    // The presented controller is dismissed while root_ still leads to it. The map, the settings
    // and the log stay.
    if (root_ && root_->presentedViewController()) root_->dismissViewController(false);
    setRootViewController(nullptr);
    shared_.clear();
}

std::shared_ptr<UIViewController> URLNavigator::openURLAction(const URLAction& action) {
    SC_ASSERT_MAIN_THREAD();
    OpenedURL entry{action.url, action.query, action.parentURL, action.animated, {}};
    // An index is kept, not a reference, because opening the parent below appends to log_ and may
    // move its storage. The entry goes in before the delegate is asked, so a refused URL is logged
    // too, with an empty class name; a parent's entry comes after its child's.
    size_t logIndex = log_.size();
    log_.push_back(entry);
    auto delegate = delegate_.lock();
    if (delegate && !delegate->navigatorShouldOpenURL(*this, action.url)) return nullptr;
    auto match = map_.match(action.url);
    if (!match.entry) {
        SC_LOG_WNG("no URL map entry for " + action.url);
        return nullptr;
    }
    std::shared_ptr<UIViewController> parent;
    if (!action.parentURL.empty()) {
        parent = controllerForURL(action.parentURL);
        // The parent is opened first when it is not shown.
        if (!parent || parent->appearanceState() != UIAppearanceState::Appeared)
            parent = openURLAction(URLAction(action.parentURL, false));
    }
    auto controller = controllerForURL(action.url, action.query);
    if (!controller) return nullptr;
    log_[logIndex].controllerClass = controller->className();
    if (delegate) delegate->navigatorWillOpenURL(*this, action.url, controller);
    int transition = match.entry->kind == URLMapKind::ModalWithTransition ? match.entry->transition : action.transition;
    present(controller, parent, match.entry->kind, transition, action.animated);
    return controller;
}

void URLNavigator::present(const std::shared_ptr<UIViewController>& controller,
                           const std::shared_ptr<UIViewController>& parentGiven, URLMapKind kind, int transition,
                           bool animated) {
    // Shown already (a shared controller): bring it forward.
    if (controller == root_) return;
    if (!root_ || (controller->canContainControllers() &&
                   (kind == URLMapKind::Modal || kind == URLMapKind::ModalWithTransition))) {
        setRootViewController(rootControllerForController(controller));
        return;
    }
    auto parent = parentGiven ? parentGiven : topViewController();
    if (!parent) parent = root_;
    if (kind == URLMapKind::Modal || kind == URLMapKind::ModalWithTransition) {
        // A container of a modal kind has become the root above, so shown is a navigation
        // controller made for this controller and needs its presentation style copied over. The
        // transition is held to 0 to 3 before the cast: 7 becomes 3 and -1 becomes 0.
        auto shown = rootControllerForController(controller);
        shown->setModalTransitionStyle(static_cast<UIModalTransitionStyle>(std::clamp(transition, 0, 3)));
        shown->setModalPresentationStyle(controller->modalPresentationStyle());
        // The top of the presented chain presents.
        auto presenter = parent;
        while (auto p = presenter->presentedViewController()) presenter = p;
        presenter->presentViewController(shown, animated);
        return;
    }
    // Push and shared. A controller that is held by a container already (a tab root) is brought to the front
    // through each of its containers, the tab selected and its stack popped back to it.
    if (controller->parentViewController()) {
        // Walks outwards: for a controller in a navigation controller inside a tab controller, the
        // navigation controller brings the controller forward first, then the tab controller does
        // the same with the navigation controller.
        for (auto child = controller, holder = controller->parentViewController(); holder;
             child = holder, holder = holder->parentViewController())
            holder->bringControllerToFront(child, animated);
        return;
    }
    if (controller->presentingViewController()) return;
    // Containers are not pushed; they go on to the modal way below, as does a controller that
    // addSubcontroller turns down.
    if (!controller->canContainControllers() && parent->addSubcontroller(controller, animated, transition)) return;
    // Nowhere to push: shown modally instead.
    auto shown = rootControllerForController(controller);
    auto presenter = parent;
    while (auto p = presenter->presentedViewController()) presenter = p;
    presenter->presentViewController(shown, animated);
}

}  // namespace platform
