/*
 * Titles the page and fills it with one section built by infosections.
 */
#include "screens/info/ContactViewController.h"
#include "screens/info/InfoSections.h"

ContactViewController::ContactViewController() : StaticTableViewController(platform::UITableViewStyle::Grouped, 7) {
    setTitle(localized("contact"));
    addSection(infosections::contactSection());
}
