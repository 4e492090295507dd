#pragma once
#include <memory>
#include <string>
#include "platform/Value.h"
#include "platform/ui/UIViewController.h"

class AggregateDepartment;
namespace platform {
class UILabel;
}  // namespace platform

// What the department screens by style share of the router's way of making them: the aggregate the query
// carries under "department" (none when it carries none), and the navigator initialiser that hands it to the
// screen's initWithDepartment. Main thread only.
std::shared_ptr<AggregateDepartment> departmentInQuery(const platform::NavigatorQuery& query);

// The department made again from the stores, for a screen to show after a sync that changed them (an aggregate
// keeps the records it loaded, its children theirs); none for a department not read from the stores (none
// given, or one made of a given record under id 0).
std::shared_ptr<AggregateDepartment> departmentFromStoresAgain(const std::shared_ptr<AggregateDepartment>& department);

// The note a catalogue screen shows in place of what it can no longer show (a department or an article a sync
// took out, a detail that could not be had): the text centred and wrapped in grey, 20 points in from the sides and
// the top of a view `width` wide.
std::shared_ptr<platform::UILabel> catalogueNote(double width, const std::string& text);

// "initWithDepartment:query:": the screen's initWithDepartment with the query's department; false for any other
// selector.
template <class Screen>
bool initDepartmentScreen(Screen& screen, const std::string& selector, const platform::NavigatorQuery& query) {
    if (selector != "initWithDepartment:query:") return false;
    screen.initWithDepartment(departmentInQuery(query), query);
    return true;
}
