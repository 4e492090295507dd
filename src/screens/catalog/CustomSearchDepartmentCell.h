#pragma once
#include "screens/catalog/CustomDepartmentCell.h"

// The drawn department row of the search results: the department row without separator.
class CustomSearchDepartmentCell : public CustomDepartmentCell {
public:
    bool hasSeparatorLine() const override { return false; }
    std::string className() const override { return "CustomSearchDepartmentCell"; }
};
