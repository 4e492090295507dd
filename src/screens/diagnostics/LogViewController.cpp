#include "screens/diagnostics/LogViewController.h"
#include "platform/ui/UIBarItems.h"
#include "platform/ui/UINavigationBar.h"

using namespace platform;

void LogViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    std::weak_ptr<LogViewController> weak = std::static_pointer_cast<LogViewController>(selfPtr());
    auto close = [weak](UIBarButtonItem&) {
        if (auto self = weak.lock()) self->dismiss();
    };
    navigationItem()->setLeftBarButtonItem(std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::Done, close));
    navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>("custom", UIBarButtonItemStyle::Bordered, close));
}

void LogViewController::dismiss() { dismissViewController(true); }
