/*
 * Sets the title and sections in the constructor. Loading the view runs the base class first, then
 * installs the developer gestures on this controller and keeps the returned handle as long as the
 * controller lives.
 */
#include "screens/info/AboutViewController.h"
#include "screens/common/DeveloperGestureHook.h"
#include "screens/info/InfoSections.h"

AboutViewController::AboutViewController() : StaticTableViewController(platform::UITableViewStyle::Grouped, 3) {
    setTitle(localized("about"));
    addSection(infosections::aboutCompanySection());
    addSection(infosections::makerCreditsSection());
    addSection(StaticTableViewSection::sectionWithCapacity(1));
}

AboutViewController::~AboutViewController() = default;

void AboutViewController::loadView() {
    StaticTableViewController::loadView();
    gestures_ = developergestures::install(std::static_pointer_cast<platform::UIViewController>(selfPtr()));
}
