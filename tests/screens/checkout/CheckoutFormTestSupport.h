#pragma once
// What the checkout form tests share: a model whose values rows read and write by key path, a form screen whose
// rows a test lists, a processor that records the moves the form asks for, and a fixture that shows the form in a
// navigation controller of a key window under the demo shop's look.
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "platform/KeyValueObserving.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIKeyboard.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutTemplateTableViewCell.h"
#include "screens/checkout/CheckoutTemplateViewController.h"
#include "shell/CommonProcessor.h"

namespace formtest {

// Values by key; a dotted path walks into objects held as values. Unknown keys are unknown (the root's error).
class FormModel : public platform::KeyValueObservable {
public:
    std::map<std::string, platform::Value, std::less<>> values;
    std::vector<std::string> writes;  // the key paths written, in order

    platform::Value valueForKey(std::string_view key) const override {
        auto it = values.find(key);
        if (it == values.end()) return Object::valueForKey(key);
        return it->second;
    }
    void setValueForKeyPath(const platform::Value& value, std::string_view keyPath) override {
        if (!values.count(keyPath)) unknownKey(keyPath);
        values[std::string(keyPath)] = value;
        writes.emplace_back(keyPath);
    }
};

// A form of the rows the test lists, section by section.
class TestForm : public CheckoutTemplateViewController {
public:
    std::vector<std::vector<CheckoutTableViewCellConfiguration>> sections;
    std::vector<std::optional<std::string>> titles;
    std::vector<std::string> actions;  // what the action rows and buttons ran

    long numberOfSections() override { return long(sections.size()); }
    long numberOfRows(long section) override {
        return section < long(sections.size()) ? long(sections[size_t(section)].size()) : 0;
    }
    std::optional<std::string> titleForHeader(long section) override {
        return section < long(titles.size()) ? titles[size_t(section)] : std::nullopt;
    }
    CheckoutTableViewCellConfiguration cellConfigurationForRowAtIndexPath(const platform::NSIndexPath& path) override {
        if (path.section >= numberOfSections() || path.row >= numberOfRows(path.section)) return {};
        return sections[size_t(path.section)][size_t(path.row)];
    }
    void performAction(const std::string& name, CheckoutTemplateTableViewCell& cell) override {
        if (name == "applyForNewAccountButtonAction:") actions.push_back(name);
        else CheckoutTemplateViewController::performAction(name, cell);
    }
    void saveButtonAction() override { actions.push_back("save"); }
    void insertActionFromRowAtIndexPath(const platform::NSIndexPath& path) override {
        actions.push_back("insert " + std::to_string(path.row));
    }
    std::string className() const override { return "TestForm"; }
};

// Records the moves a form asks of its flow.
class RecordingProcessor : public CommonProcessor {
public:
    std::vector<std::string> moves;
    std::shared_ptr<platform::UIViewController> viewControllerForState(uint32_t) override { return nullptr; }
    void startWithTransitionType(uint32_t, std::shared_ptr<platform::UINavigationController>) override {}
    void nextWithTransitionType(uint32_t type) override { moves.push_back("next " + std::to_string(type)); }
    void backWithTransitionType(uint32_t type) override { moves.push_back("back " + std::to_string(type)); }
};

// A record of a cell class with a caption, bound to the model's key.
template <class Cell>
CheckoutTableViewCellConfiguration row(const char* cellClass, std::string label,
                                       const std::shared_ptr<FormModel>& model = nullptr, std::string keyPath = {}) {
    CheckoutTableViewCellConfiguration record;
    record.cellClass = &checkoutCellClass<Cell>(cellClass);
    record.label = std::move(label);
    if (model) record.target = platform::Value(std::static_pointer_cast<platform::Object>(model));
    record.keyPath = std::move(keyPath);
    return record;
}

inline platform::Value object(const std::shared_ptr<platform::Object>& o) { return platform::Value(o); }

class FormTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
        platform::UIApplication::shared();  // the keyboard follows the first responder from now on
        platform::UIKeyboard::shared().reset();
        model->values = {{"name", ""}, {"street", "Main Street 1"}, {"count", 0}, {"remember", platform::Value()},
                         {"comment", "Leave at the door"}, {"country", platform::Value()}, {"countries", platform::Value()}};
    }
    void TearDown() override {
        if (navigation) navigation->setViewControllers({}, false);
        platform::URLNavigator::shared().removeAllViewControllers();
        platform::URLNavigator::shared().setWindow(nullptr);
        platform::UIKeyboard::shared().reset();
        ScreensTest::TearDown();
    }
    // The form in a navigation controller of a key window, appeared.
    void show() {
        makeWindow();
        navigation = std::make_shared<platform::UINavigationController>();
        if (!form->processor()) form->initWithProcessor(processor);
        // The form opens its choosers and date screens on the navigator it is handed, as a routed form is.
        if (!form->services().navigation()) {
            auto services = form->services();
            form->setServices(services.withNavigation(handedNavigation));
        }
        navigation->pushViewController(form, false);
        platform::URLNavigator::shared().setWindow(window);
        platform::URLNavigator::shared().setRootViewController(navigation);
        advance(1);
        form->tableView()->layoutIfNeeded();
    }
    template <class Cell>
    std::shared_ptr<Cell> cellAt(long row, long section = 0) {
        return std::dynamic_pointer_cast<Cell>(form->tableView()->cellForRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section)));
    }
    void tapRow(long row, long section = 0) {
        form->tableView()->userSelectRowAtIndexPath(platform::NSIndexPath::indexPathForRow(row, section));
        advance(1);
    }

    std::shared_ptr<FormModel> model = std::make_shared<FormModel>();
    std::shared_ptr<TestForm> form = std::make_shared<TestForm>();
    std::shared_ptr<RecordingProcessor> processor = std::make_shared<RecordingProcessor>();
    std::shared_ptr<platform::UINavigationController> navigation;
    std::shared_ptr<screenstest::HandedNavigation> handedNavigation =
        std::make_shared<screenstest::HandedNavigation>(platform::URLNavigator::shared());
};

}  // namespace formtest
