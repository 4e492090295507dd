/*
 * Builds a section's rows in the order they are added, dropping null ones so readers can
 * dereference each entry.
 */
#include "screens/info/StaticTableViewSection.h"

std::shared_ptr<StaticTableViewSection> StaticTableViewSection::sectionWithCapacity(size_t capacity) {
    auto section = std::make_shared<StaticTableViewSection>();
    section->rows_.reserve(capacity);
    return section;
}

void StaticTableViewSection::addRow(std::shared_ptr<StaticTableViewRow> row) {
    if (row) rows_.push_back(std::move(row));
}
