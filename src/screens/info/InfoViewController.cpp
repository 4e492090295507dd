/*
 * Builds the grouped information menu wholly in the constructor: the tab item copies its text from
 * the title, so the title is set first, and one section supplies the rows.
 */
#include "screens/info/InfoViewController.h"
#include "screens/common/ScreenTabIcons.h"
#include "platform/ui/UIBarItems.h"
#include "screens/info/InfoSections.h"

InfoViewController::InfoViewController() : StaticTableViewController(platform::UITableViewStyle::Grouped, 3) {
    setTitle(localized("info"));
    setTabBarItem(std::make_shared<platform::UITabBarItem>(title(), infosections::tabIconNamed(iconImageName()), 0));
    addSection(infosections::infoMenuSection());
}

std::string InfoViewController::iconImageName() { return screentabicons::informationTabIcon(); }
