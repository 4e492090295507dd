/*
 * Builds the imprint page as a grouped table whose one section comes from
 * infosections::impressumSection.
 */
#include "screens/info/ImpressumViewController.h"
#include "screens/info/InfoSections.h"

ImpressumViewController::ImpressumViewController() : StaticTableViewController(platform::UITableViewStyle::Grouped, 7) {
    setTitle(localized("impressum"));
    addSection(infosections::impressumSection());
}
