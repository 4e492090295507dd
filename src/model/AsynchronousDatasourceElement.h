#pragma once
#include <memory>
#include <optional>
#include <string>
#include "foundation/ZDRIdent.h"
#include "platform/Object.h"

// The list-element interfaces: what the asynchronous lists (the fetched-results controller, the table data
// sources and cells) need of the objects they show. The aggregates are such elements; the model owns the
// interfaces because the aggregates, below the lists, implement them.

class AsynchronousDatasourceElement;
using DatasourceElementPtr = std::shared_ptr<AsynchronousDatasourceElement>;

// The data source that groups an element, told when the element's section name changed so that it can file
// the element anew. Elements keep it weakly and never call it themselves.
class AsynchronousDatasourceElementDelegate {
public:
    virtual ~AsynchronousDatasourceElementDelegate() = default;
    virtual void sectionNameDidChange(const std::optional<std::string>& newName,
                                      const std::optional<std::string>& oldName,
                                      const DatasourceElementPtr& element) = 0;
};

// How a list that groups elements names their sections. The lists' default ("SectionNameDefault") names a
// section after the element's class; an application may register its own as "SectionNameProtocolImpl".
class SectionNameProtocol {
public:
    virtual ~SectionNameProtocol() = default;
    // None: the element is not filed in a grouped list.
    virtual std::optional<std::string> sectionName(const AsynchronousDatasourceElement& element) const = 0;
    virtual bool sectionNameFound() const = 0;
};

// What a list element offers the fetched-results controller and the table data sources: a key, equality,
// its section name and the kind of cell that shows it.
//
// Kinds are class names: the data sources ask className() and the class registry's isSubclass, so an element
// class that is registered with its base ("AggregateArticlePosition" under "AggregatePosition") counts as a
// kind of that base. What a data source reads of an element's records (is the article loaded?) it reads by
// key-value reading ("article", "price", "stock", "department", "image"): a key the element does not know
// counts as not loaded.
class AsynchronousDatasourceElement : public platform::Object {
public:
    // The key; two elements with equal keys stand for the same thing.
    virtual const ZDRIdentPtr& ident() const = 0;
    // Ordering by key (negative, 0, positive) and its reverse.
    virtual int compare(const AsynchronousDatasourceElement& other) const;
    int compareReverse(const AsynchronousDatasourceElement& other) const { return -compare(other); }
    // Equal keys.
    virtual bool isEqualToAggregateObject(const AsynchronousDatasourceElement& other) const;

    // The explicit name when one is set, else the section-name strategy's answer (none: the element is not
    // filed in a grouped list).
    virtual std::optional<std::string> sectionName() const = 0;
    virtual void setSectionName(std::optional<std::string> name) = 0;
    virtual std::shared_ptr<AsynchronousDatasourceElementDelegate> sectionDelegate() const = 0;
    virtual void setSectionDelegate(const std::weak_ptr<AsynchronousDatasourceElementDelegate>& delegate) = 0;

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
