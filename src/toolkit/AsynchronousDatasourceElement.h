#pragma once
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRIdent.h"
#include "platform/Object.h"

class AsynchronousDatasourceElement;
using DatasourceElementPtr = std::shared_ptr<AsynchronousDatasourceElement>;

// Told by an element whose section name changed, so that the list holding it can file it anew. Held weakly.
//
// This interface, the section-name strategy below and the element interface are the lists' own until the
// model's aggregates (AggregateObject, with its SectionNameProtocol and AsynchronousDatasourceElementDelegate)
// join them: then the model's interfaces take their place and an aggregate is an element. They carry names of
// their own so that both can live in one program meanwhile.
class ListElementSectionDelegate {
public:
    virtual ~ListElementSectionDelegate() = default;
    virtual void sectionNameDidChange(const std::optional<std::string>& newName,
                                      const std::optional<std::string>& oldName,
                                      const DatasourceElementPtr& element) = 0;
};

// What a list element offers the fetched-results controller and the table data sources: a key, equality,
// its section name and the kind of cell that shows it. The aggregates are such elements.
//
// Kinds are class names: the data sources ask className() and the class registry's isSubclass, so an element
// class that is registered with its base ("AggregateArticlePosition" under "AggregatePosition") counts as a
// kind of that base. What a data source reads of an element's records (is the article loaded?) it reads by
// key-value reading ("article", "price", "stock", "department", "image"): a key the element does not know
// counts as not loaded.
class AsynchronousDatasourceElement : public platform::Object {
public:
    // The key; two elements with equal keys stand for the same thing.
    virtual ZDRIdentPtr ident() const = 0;
    // Ordering by key (negative, 0, positive) and its reverse.
    virtual int compare(const AsynchronousDatasourceElement& other) const;
    int compareReverse(const AsynchronousDatasourceElement& other) const { return -compare(other); }
    // Equal keys.
    virtual bool isEqualToAggregateObject(const AsynchronousDatasourceElement& other) const;

    // The explicit name when one is set, else the section-name strategy's answer (none: the element is not
    // filed in a grouped list).
    virtual std::optional<std::string> sectionName() const = 0;
    virtual void setSectionName(std::optional<std::string> name) = 0;
    virtual std::shared_ptr<ListElementSectionDelegate> sectionDelegate() const = 0;
    virtual void setSectionDelegate(const std::weak_ptr<ListElementSectionDelegate>& delegate) = 0;

    // The cell kind: "Article" gives the cell class "ArticleCell".
    virtual std::string viewClassName() const = 0;

    // Elements that stand for a department answer whether the department is shown to the current user; none
    // when the element has no department or it is not loaded.
    virtual std::optional<bool> isDepartmentVisible() const { return std::nullopt; }

    // The main record is missing (not loaded, or its load failed); the main slot's status (0 not loaded, 1
    // loading, 2 loaded, 3 failed).
    virtual bool isObjectNull() const { return true; }
    virtual int status() const { return 0; }
};

// The section-name strategy of an element.
class ListSectionNameStrategy {
public:
    virtual ~ListSectionNameStrategy() = default;
    virtual std::optional<std::string> sectionName(const AsynchronousDatasourceElement& element) const = 0;
    virtual bool sectionNameFound() const = 0;
};
