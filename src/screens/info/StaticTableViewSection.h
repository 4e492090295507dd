#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/ui/UITableView.h"

// A row of a fixed table: it makes and configures its own cell, may have its own height, and reacts to being
// selected (or to its accessory button). Rows are owned by their section; main thread only.
class StaticTableViewRow {
public:
    virtual ~StaticTableViewRow() = default;
    virtual std::shared_ptr<platform::UITableViewCell> cellForStaticTableView(platform::UITableView& table,
                                                                               const platform::NSIndexPath& path) = 0;
    // Points; 0 or less: the table's row height.
    virtual double customHeight() { return 0; }
    // Whether the row takes its selection itself; otherwise the table deselects it (animated).
    virtual bool handlesSelection() const { return false; }
    virtual void didSelect(platform::UITableView&, const platform::NSIndexPath&) {}
    virtual bool handlesAccessoryButton() const { return false; }
    virtual void accessoryButtonTapped(platform::UITableView&, const platform::NSIndexPath&) {}
};

// An ordered list of rows under an optional title (no title: no header).
class StaticTableViewSection {
public:
    static std::shared_ptr<StaticTableViewSection> sectionWithCapacity(size_t capacity);
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    void addRow(std::shared_ptr<StaticTableViewRow> row);
    const std::vector<std::shared_ptr<StaticTableViewRow>>& rows() const { return rows_; }

private:
    std::optional<std::string> title_;
    std::vector<std::shared_ptr<StaticTableViewRow>> rows_;
};
