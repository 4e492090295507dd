#pragma once
#include <memory>
#include <string>
#include "platform/Value.h"
#include "platform/ui/UIViewController.h"

class AggregateDepartment;

// What the department screens by style share of the router's way of making them: the aggregate the query
// carries under "department" (none when it carries none), and the navigator initialiser that hands it to the
// screen's initWithDepartment. Main thread only.
std::shared_ptr<AggregateDepartment> departmentInQuery(const platform::NavigatorQuery& query);

// "initWithDepartment:query:": the screen's initWithDepartment with the query's department; false for any other
// selector.
template <class Screen>
bool initDepartmentScreen(Screen& screen, const std::string& selector, const platform::NavigatorQuery& query) {
    if (selector != "initWithDepartment:query:") return false;
    screen.initWithDepartment(departmentInQuery(query), query);
    return true;
}
