#pragma once
#include <string>
#include "toolkit/AsyncTableViewCell.h"

namespace platform {
class ClassRegistry;
}

// The plain list cell classes whose names the lists form ("ArticleCell", "BasketArticlePositionCell", "FullfillmentArticlePositionCell", ...).
// Where the customer has a drawn cell of the name ("Custom" and the name) the class-override lookup makes that
// one instead, so most of these are names only. The list-position cells have no customer class: they draw a
// plain row of their own (the element's name and, for a position, its quantity), so a list of such elements
// shows readable rows. Main thread only.
class PlainListCell : public AsyncTableViewCell {
public:
    void drawBackground(platform::CGContext& context, const platform::CGRect& bounds, uint32_t rowIndex,
                        bool highlighted) override;
    void updateContentView(platform::UIView&) override {}
    void drawContentView(const platform::CGRect& rect, bool highlighted) override;
};

class ArticleCell : public PlainListCell {
public:
    std::string className() const override { return "ArticleCell"; }
};
class DepartmentCell : public PlainListCell {
public:
    std::string className() const override { return "DepartmentCell"; }
};
class ArticlePositionCell : public PlainListCell {
public:
    std::string className() const override { return "ArticlePositionCell"; }
};
class ListPositionCell : public PlainListCell {
public:
    std::string className() const override { return "ListPositionCell"; }
};
class SearchArticleCell : public ArticleCell {
public:
    std::string className() const override { return "SearchArticleCell"; }
};
class SearchDepartmentCell : public DepartmentCell {
public:
    std::string className() const override { return "SearchDepartmentCell"; }
};
class BasketArticlePositionCell : public ArticlePositionCell {
public:
    std::string className() const override { return "BasketArticlePositionCell"; }
};
class BasketListPositionCell : public ListPositionCell {
public:
    std::string className() const override { return "BasketListPositionCell"; }
};
class ListArticlePositionCell : public ArticlePositionCell {
public:
    std::string className() const override { return "ListArticlePositionCell"; }
};
class ListListPositionCell : public ListPositionCell {
public:
    std::string className() const override { return "ListListPositionCell"; }
};
class QtyChangeArticlePositionCell : public ArticlePositionCell {
public:
    std::string className() const override { return "QtyChangeArticlePositionCell"; }
};
class QtyChangeListPositionCell : public ListPositionCell {
public:
    std::string className() const override { return "QtyChangeListPositionCell"; }
};
class FullfillmentArticlePositionCell : public ArticlePositionCell {
public:
    std::string className() const override { return "FullfillmentArticlePositionCell"; }
};

// Registers the plain classes by name.
void registerPlainListCells(platform::ClassRegistry& registry);
