#include "platform/ui/Driver.h"
#include "platform/ui/DriverGestureCommands.h"
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include "platform/Clock.h"
#include "platform/NotificationCenter.h"
#include "platform/RunLoop.h"
#include "platform/ui/AddressBook.h"
#include "platform/ui/BarcodeReader.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISearchBar.h"
#include "platform/ui/UISegmentedControl.h"
#include "platform/ui/UITabBarController.h"
#include "platform/ui/UITextField.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/URLNavigator.h"

namespace platform {

namespace {

double number(const std::string& word, const std::string& what) {
    try {
        size_t used = 0;
        double value = std::stod(word, &used);
        if (used == word.size() && std::isfinite(value)) return value;
    } catch (const std::exception&) {
    }
    throw DriverError(what + " must be a number, not '" + word + "'");
}

void expectArgs(const Driver::Arguments& args, size_t min, size_t max, const std::string& usage) {
    if (args.size() < min || args.size() > max) throw DriverError("usage: " + usage);
}

std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') out += "\\n";
        else out += c;
    }
    return out + "\"";
}

bool visible(const UIView& view) { return !view.isHidden() && view.alpha() >= 0.01; }

// A whole non-negative number, or none.
std::optional<long> index(const std::string& word) {
    if (word.empty() || word.size() > 9 || !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stol(word);
}

// The tab controller shown: the first one from the root through what is presented and each container's shown
// child.
std::shared_ptr<UITabBarController> shownTabController(const std::shared_ptr<UIViewController>& root) {
    for (auto controller = root; controller;) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(controller)) return tabs;
        auto next = controller->presentedViewController();
        controller = next ? next : controller->topSubcontroller();
    }
    return nullptr;
}

std::string tabTitle(const std::shared_ptr<UIViewController>& tab) {
    if (!tab->title().empty()) return tab->title();
    auto item = tab->tabBarItem();
    return item ? item->title() : std::string();
}

}  // namespace

Driver::Driver(std::ostream& out, std::ostream& err) : out_(out), err_(err) {
    registerBuiltins();
    NotificationCenter::defaultCenter().addObserver(this, "", nullptr, [this](const Notification& n) {
        std::lock_guard lock(seenMutex_);
        ++seen_[n.name];
    });
}

Driver::~Driver() { NotificationCenter::defaultCenter().removeObserver(this); }

void Driver::registerCommand(const std::string& name, std::string usage, Command command) {
    commands_[name] = {std::move(usage), std::move(command)};
}

void Driver::registerCondition(const std::string& name, std::function<bool()> condition) {
    conditions_[name] = std::move(condition);
}

std::string Driver::usage() const {
    std::string text;
    for (const auto& [name, entry] : commands_) text += entry.first + "\n";
    return text;
}

namespace {
std::string expandEnvironment(const std::string& line) {
    std::string out;
    for (size_t i = 0; i < line.size(); ++i) {
        size_t close;
        if (line.compare(i, 2, "${") == 0 && (close = line.find('}', i + 2)) != std::string::npos) {
            const char* value = std::getenv(line.substr(i + 2, close - i - 2).c_str());
            if (value) out += value;
            i = close;
        } else {
            out += line[i];
        }
    }
    return out;
}
}  // namespace

Driver::Arguments Driver::split(const std::string& rawLine) {
    std::string line = expandEnvironment(rawLine);
    Arguments words;
    std::string word;
    bool inWord = false, inQuotes = false;
    for (size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < line.size()) {
                char n = line[++i];
                word += n == 'n' ? '\n' : n == 't' ? '\t' : n;
            } else {
                word += c;
            }
            continue;
        }
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            if (inWord) words.push_back(std::move(word));
            word.clear();
            inWord = false;
            continue;
        }
        inWord = true;
        if (c == '"') inQuotes = true;
        else word += c;
    }
    if (inQuotes) throw DriverError("unterminated quotes");
    if (inWord) words.push_back(std::move(word));
    return words;
}

int Driver::runFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        err_ << path << ": cannot read the script\n";
        return 1;
    }
    return run(in, path);
}

int Driver::run(std::istream& in, const std::string& name) {
    std::string line;
    size_t number = 0;
    while (std::getline(in, line)) {
        ++number;
        try {
            runLine(line);
        } catch (const std::exception& e) {
            err_ << name << ":" << number << ": " << e.what() << "\n";
            return 1;
        }
    }
    return 0;
}

void Driver::runLine(const std::string& line) {
    Arguments words = split(line);
    if (words.empty()) return;
    auto it = commands_.find(words.front());
    if (it == commands_.end()) throw DriverError("unknown command '" + words.front() + "'");
    Arguments args(words.begin() + 1, words.end());
    settle();
    it->second.second(*this, args);
    settle();
}

std::shared_ptr<UIWindow> Driver::window() const {
    auto w = UIWindow::keyWindow();
    if (!w) throw DriverError("there is no key window");
    return w;
}

void Driver::settle() {
    RunLoop::main()->runPending();
    UIView::runUpdatePass();
    RunLoop::main()->runPending();
}

void Driver::waitFor(const std::function<bool()>& predicate, double timeout, const std::string& what) {
    auto loop = RunLoop::main();
    auto deadline = loop->now() + Clock::fromSeconds(timeout);
    settle();
    while (!predicate()) {
        if (loop->now() >= deadline) throw DriverError("timed out after " + std::to_string(timeout) + " s waiting for " + what);
        loop->runFor(Clock::fromSeconds(0.02));
        UIView::runUpdatePass();
    }
}

std::string Driver::textOf(const UIView& view) {
    if (auto label = dynamic_cast<const UILabel*>(&view)) return label->text();
    if (auto button = dynamic_cast<const UIButton*>(&view)) return button->currentTitle();
    if (auto field = dynamic_cast<const UITextField*>(&view)) return field->text();
    if (auto text = dynamic_cast<const UITextView*>(&view)) return text->text();
    return {};
}

std::shared_ptr<UIView> Driver::find(const std::string& by, const std::string& value, CGPoint* tapPoint) const {
    auto root = window();
    std::shared_ptr<UIView> found;
    CGPoint point;
    // Frontmost first: the later subviews lie on top.
    std::function<bool(const std::shared_ptr<UIView>&)> visit = [&](const std::shared_ptr<UIView>& v) {
        if (!visible(*v)) return false;
        const auto& subs = v->subviews();
        for (auto it = subs.rbegin(); it != subs.rend(); ++it)
            if (visit(*it)) return true;
        CGRect b = v->bounds();
        CGPoint centre{CGRectGetMidX(b), CGRectGetMidY(b)};
        bool match = false;
        if (by == "text") {
            if (textOf(*v) == value) match = true;
            else if (auto field = std::dynamic_pointer_cast<UITextField>(v); field && field->text().empty())
                match = field->placeholder() == value;
            else if (auto segments = std::dynamic_pointer_cast<UISegmentedControl>(v))
                for (long i = 0; i < segments->numberOfSegments(); ++i)
                    if (segments->titleForSegmentAtIndex(i) == value) {
                        CGRect r = segments->rectForSegment(i);
                        centre = {CGRectGetMidX(r), CGRectGetMidY(r)};
                        match = true;
                        break;
                    }
        } else if (by == "label") {
            match = v->accessibilityLabel() == value;
        } else if (by == "tag") {
            match = std::to_string(v->tag()) == value && v->tag() != 0;
        } else {
            throw DriverError("find views by text, label or tag, not '" + by + "'");
        }
        if (!match) return false;
        found = v;
        point = v->convertPointToView(centre, nullptr);
        return true;
    };
    visit(root);
    if (found && tapPoint) *tapPoint = point;
    return found;
}

std::string Driver::describeTree(const UIView& root) {
    std::ostringstream os;
    std::function<void(const UIView&, int)> line = [&](const UIView& v, int depth) {
        CGRect f = v.frame();
        os << std::string(size_t(depth) * 2, ' ') << v.className() << " (" << f.origin.x << " " << f.origin.y << " "
           << f.size.width << " " << f.size.height << ")";
        if (v.tag() != 0) os << " tag=" << v.tag();
        std::string text = textOf(v);
        if (!text.empty()) os << " text=" << quoted(text);
        if (auto field = dynamic_cast<const UITextField*>(&v); field && !field->placeholder().empty())
            os << " placeholder=" << quoted(field->placeholder());
        if (!v.accessibilityLabel().empty()) os << " label=" << quoted(v.accessibilityLabel());
        if (v.isHidden()) os << " hidden";
        if (v.isFirstResponder()) os << " first-responder";
        os << "\n";
        for (const auto& sub : v.subviews()) line(*sub, depth + 1);
    };
    line(root, 0);
    return os.str();
}

void Driver::addView(const Arguments& args) {
    static const std::string usage = "add view|label|button|field|textview|switch [key=value ...]";
    if (args.empty()) throw DriverError("usage: " + usage);
    const std::string& kind = args[0];
    std::shared_ptr<UIView> view;
    std::shared_ptr<UIView> parent = window();
    if (kind == "view") view = std::make_shared<UIView>();
    else if (kind == "label") view = std::make_shared<UILabel>();
    else if (kind == "button") view = UIButton::buttonWithType(UIButtonType::RoundedRect);
    else if (kind == "field") {
        auto field = std::make_shared<UITextField>();
        field->setBorderStyle(UITextBorderStyle::RoundedRect);
        view = field;
    } else if (kind == "textview") view = std::make_shared<UITextView>();
    else if (kind == "switch") view = std::make_shared<UISwitch>();
    else throw DriverError("usage: " + usage);
    for (size_t i = 1; i < args.size(); ++i) {
        size_t eq = args[i].find('=');
        if (eq == std::string::npos) throw DriverError("expected key=value, not '" + args[i] + "'");
        std::string key = args[i].substr(0, eq), value = args[i].substr(eq + 1);
        if (key == "frame") {
            std::vector<double> v;
            std::stringstream ss(value);
            for (std::string part; std::getline(ss, part, ',');) v.push_back(number(part, "frame"));
            if (v.size() != 4) throw DriverError("frame=x,y,width,height");
            view->setFrame(CGRectMake(v[0], v[1], v[2], v[3]));
        } else if (key == "tag") {
            view->setTag(long(number(value, "tag")));
        } else if (key == "label") {
            view->setAccessibilityLabel(value);
        } else if (key == "in") {
            parent = find("tag", value);
            if (!parent) throw DriverError("no view with tag " + value);
        } else if (key == "text") {
            if (auto l = std::dynamic_pointer_cast<UILabel>(view)) l->setText(value);
            else if (auto b = std::dynamic_pointer_cast<UIButton>(view)) b->setTitle(value, UIControlStateNormal);
            else if (auto f = std::dynamic_pointer_cast<UITextField>(view)) f->setText(value);
            else if (auto t = std::dynamic_pointer_cast<UITextView>(view)) t->setText(value);
            else throw DriverError("a " + kind + " has no text");
        } else if (key == "placeholder") {
            auto f = std::dynamic_pointer_cast<UITextField>(view);
            if (!f) throw DriverError("only fields have a placeholder");
            f->setPlaceholder(value);
        } else if (key == "secure") {
            auto f = std::dynamic_pointer_cast<UITextField>(view);
            if (!f) throw DriverError("only fields are secure");
            f->setSecureTextEntry(value == "yes" || value == "1");
        } else if (key == "notify") {
            // A control posts the notification when it is used (a button tapped, a switch turned, a field's
            // return key).
            auto c = std::dynamic_pointer_cast<UIControl>(view);
            if (!c) throw DriverError("only controls notify");
            c->addTarget(
                this, [value](UIControl& sender, const UIEvent*) { NotificationCenter::defaultCenter().post(value, &sender); },
                UIControlEventTouchUpInside | UIControlEventValueChanged | UIControlEventEditingDidEndOnExit);
        } else if (key == "background") {
            unsigned rgb = 0;
            if (value.size() != 7 || value[0] != '#' || std::sscanf(value.c_str() + 1, "%6x", &rgb) != 1)
                throw DriverError("background=#rrggbb");
            view->setBackgroundColor(UIColor::colorWithRed(((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0,
                                                           (rgb & 255) / 255.0));
        } else {
            throw DriverError("unknown key '" + key + "'");
        }
    }
    parent->addSubview(view);
}

void Driver::registerApplicationCommands(URLNavigator& navigator) {
    URLNavigator* nav = &navigator;
    registerCommand("open", "open URL  (an application URL)", [nav](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "open URL");
        if (!nav->openURL(a[0])) throw DriverError("not available: " + a[0]);
        d.settle();
    });
    registerCommand("back", "back  (pops the top navigation stack, else dismisses what is presented)",
                    [nav](Driver& d, const Arguments& a) {
                        expectArgs(a, 0, 0, "back");
                        auto navigation = nav->topNavigationController();
                        auto top = nav->topViewController();
                        if (navigation && navigation->viewControllers().size() > 1) {
                            navigation->popViewControllerAnimated(false);
                        } else if (top && top->presentingViewController()) {
                            top->dismissViewController(false);
                        } else {
                            throw DriverError("nothing to go back from");
                        }
                        d.settle();
                    });
    registerCommand("tab", "tab INDEX|TITLE  (chooses a tab of the tab bar shown)", [nav](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "tab INDEX|TITLE");
        auto tabs = shownTabController(nav->rootViewController());
        if (!tabs) throw DriverError("no tab bar is shown");
        const auto& controllers = tabs->viewControllers();
        std::optional<long> chosen = index(a[0]);
        if (!chosen)
            for (size_t i = 0; i < controllers.size(); ++i)
                if (tabTitle(controllers[i]) == a[0]) chosen = long(i);
        if (!chosen || *chosen >= long(controllers.size())) throw DriverError("no tab " + quoted(a[0]));
        // A tab that has a button of its own is chosen as a person would, asking the delegate; the others are
        // behind "More".
        if (controllers.size() <= UITabBarController::kMaxButtons || *chosen < long(UITabBarController::kMaxButtons) - 1)
            tabs->tapButton(size_t(*chosen));
        else
            tabs->setSelectedIndex(*chosen);
        d.settle();
    });
    registerCommand("alert", "alert TITLE|INDEX  (presses a button of the alert or action sheet on top)",
                    [](Driver& d, const Arguments& a) {
                        expectArgs(a, 1, 1, "alert TITLE|INDEX");
                        auto alert = UIAlertBase::topAlert();
                        if (!alert) throw DriverError("no alert is shown");
                        long button = alert->indexOfButtonWithTitle(a[0]);
                        if (button < 0) button = index(a[0]).value_or(-1);
                        if (!alert->pressButton(button)) throw DriverError("the alert has no button " + quoted(a[0]));
                        d.settle();
                    });
    registerCommand("scan", "scan FILE  or  scan code TEXT [TYPE]  (to the code reader running now)",
                    [](Driver& d, const Arguments& a) {
                        expectArgs(a, 1, 3, "scan FILE  or  scan code TEXT [TYPE]");
                        BarcodeReader* reader = BarcodeReader::running();
                        if (!reader) throw DriverError("no code reader is running");
                        bool taken = false;
                        if (a[0] == "code" && a.size() >= 2) {
                            taken = reader->scanTypedCode(a[1], a.size() == 3 ? a[2] : "EAN-13");
                        } else {
                            expectArgs(a, 1, 1, "scan FILE  or  scan code TEXT [TYPE]");
                            taken = reader->scanImageFile(a[0]);
                        }
                        if (!taken) throw DriverError("the code reader took no code from " + quoted(a.back()));
                        d.settle();
                    });
    registerCommand("contact", "contact FILE [INDEX]  or  contact value INDEX  (the people picker shown: a person "
                               "of a vCard file, or a value of the person's card)",
                    [nav](Driver& d, const Arguments& a) {
                        expectArgs(a, 1, 2, "contact FILE [INDEX]  or  contact value INDEX");
                        auto top = nav->topViewController();
                        if (a[0] == "value" && a.size() == 2) {
                            auto card = std::dynamic_pointer_cast<ABPersonViewController>(top);
                            if (!card) throw DriverError("no person card is shown");
                            auto properties = card->displayedProperties();
                            long i = index(a[1]).value_or(-1);
                            if (properties.empty() || !card->selectValue(properties.front(), i))
                                throw DriverError("the card has no value " + quoted(a[1]));
                        } else {
                            std::shared_ptr<ABPeoplePickerNavigationController> picker;
                            for (auto c = top; c && !picker; c = c->parentViewController())
                                picker = std::dynamic_pointer_cast<ABPeoplePickerNavigationController>(c);
                            if (!picker) throw DriverError("no people picker is shown");
                            if (auto error = picker->loadPeopleFromVCardFile(a[0])) throw DriverError(error->message());
                            long i = a.size() == 2 ? index(a[1]).value_or(-1) : 0;
                            if (i < 0 || !picker->selectPerson(size_t(i)))
                                throw DriverError("the contact file has no person " + (a.size() == 2 ? a[1] : "0"));
                        }
                        d.settle();
                    });
}

void Driver::registerBuiltins() {
    registerGestureCommands(*this);
    registerCommand("window", "window WIDTH HEIGHT  (a key window of that size, white)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 2, 2, "window WIDTH HEIGHT");
        d.ownWindow_ = std::make_shared<UIWindow>(CGRectMake(0, 0, number(a[0], "width"), number(a[1], "height")));
        d.ownWindow_->setBackgroundColor(UIColor::whiteColor());
        d.ownWindow_->makeKeyAndVisible();
    });
    registerCommand("add", "add view|label|button|field|textview|switch [frame=x,y,w,h] [tag=N] [label=L] [text=T] "
                           "[placeholder=P] [secure=yes] [notify=NAME] [background=#rrggbb] [in=TAG]",
                    [](Driver& d, const Arguments& a) { d.addView(a); });
    registerCommand("tap", "tap text|label|tag VALUE  or  tap at X Y", [](Driver& d, const Arguments& a) {
        expectArgs(a, 2, 3, "tap text|label|tag VALUE  or  tap at X Y");
        CGPoint point;
        if (a[0] == "at") {
            expectArgs(a, 3, 3, "tap at X Y");
            point = {number(a[1], "x"), number(a[2], "y")};
        } else {
            expectArgs(a, 2, 2, "tap text|label|tag VALUE");
            if (!d.find(a[0], a[1], &point)) throw DriverError("no view with " + a[0] + " " + quoted(a[1]));
        }
        d.window()->tap(point);
    });
    registerCommand("type", "type TEXT  (into the first responder; \\n is the return key)", [](Driver&, const Arguments& a) {
        expectArgs(a, 1, 1, "type TEXT");
        auto input = std::dynamic_pointer_cast<UIKeyInput>(UIResponder::currentFirstResponder());
        if (!input) throw DriverError("no first responder takes text");
        input->insertText(a[0]);
    });
    registerCommand("key", "key return|delete", [](Driver&, const Arguments& a) {
        expectArgs(a, 1, 1, "key return|delete");
        auto input = std::dynamic_pointer_cast<UIKeyInput>(UIResponder::currentFirstResponder());
        if (!input) throw DriverError("no first responder takes text");
        if (a[0] == "return") input->insertText("\n");
        else if (a[0] == "delete") input->deleteBackward();
        else throw DriverError("usage: key return|delete");
    });
    registerCommand("expect", "expect text|label|tag VALUE  (a visible view)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 2, 2, "expect text|label|tag VALUE");
        if (!d.find(a[0], a[1])) throw DriverError("no view with " + a[0] + " " + quoted(a[1]));
    });
    registerCommand("wait", "wait notification NAME|condition NAME|text VALUE [SECONDS]", [](Driver& d, const Arguments& a) {
        expectArgs(a, 2, 3, "wait notification NAME|condition NAME|text VALUE [SECONDS]");
        double timeout = a.size() == 3 ? number(a[2], "the time-out") : d.defaultTimeout_;
        if (a[0] == "notification") {
            const std::string& name = a[1];
            d.waitFor(
                [&] {
                    std::lock_guard lock(d.seenMutex_);
                    auto it = d.seen_.find(name);
                    if (it == d.seen_.end() || it->second == 0) return false;
                    --it->second;
                    return true;
                },
                timeout, "the notification " + name);
        } else if (a[0] == "condition") {
            auto it = d.conditions_.find(a[1]);
            if (it == d.conditions_.end()) throw DriverError("unknown condition '" + a[1] + "'");
            d.waitFor(it->second, timeout, "the condition " + a[1]);
        } else if (a[0] == "text") {
            d.waitFor([&] { return d.find("text", a[1]) != nullptr; }, timeout, "the text " + quoted(a[1]));
        } else {
            throw DriverError("usage: wait notification NAME|condition NAME|text VALUE [SECONDS]");
        }
    });
    registerCommand("sleep", "sleep SECONDS  (the main loop runs meanwhile)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "sleep SECONDS");
        double seconds = number(a[0], "the time");
        if (seconds < 0) throw DriverError("the time must not be negative");
        RunLoop::main()->runFor(Clock::fromSeconds(seconds));
        d.settle();
    });
    registerCommand("screenshot", "screenshot FILE.png  (the key window)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 1, 1, "screenshot FILE.png");
        d.settle();
        // Alerts and action sheets shown now are drawn over the window, as a person would see them.
        auto image = UIAlertBase::snapshotWithShownAlerts(*d.window());
        if (!image || !image->writePNG(a[0])) throw DriverError("cannot write the screenshot " + a[0]);
    });
    registerCommand("tree", "tree  (prints the key window's view tree)", [](Driver& d, const Arguments& a) {
        expectArgs(a, 0, 0, "tree");
        d.out_ << describeTree(*d.window());
    });
    registerCommand("echo", "echo WORDS...", [](Driver& d, const Arguments& a) {
        for (size_t i = 0; i < a.size(); ++i) d.out_ << (i ? " " : "") << a[i];
        d.out_ << "\n";
    });
    registerCommand("help", "help  (prints the commands)", [](Driver& d, const Arguments&) { d.out_ << d.usage(); });
}

}  // namespace platform
