#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Object.h"

// What the URL router reads of the model objects it turns into URLs and opens: one small interface per kind
// it routes, so that the router depends on nothing but what it asks. The model's objects (aggregates of
// departments, articles, teasers, positions, configurators; suggestion and store records) reach it through
// the adapters of shell/AggregateRoutes.h, which the router applies itself to any model object it is given;
// tests route their own small objects. Main thread only, like the router.

// The base of every routed kind.
class RoutedObject : public platform::Object {};

// An adapter over a model object: the object it stands for. The router hands screens the model object, not
// the adapter, in the queries it makes.
class RoutedModelObject {
public:
    virtual ~RoutedModelObject() = default;
    virtual std::shared_ptr<platform::Object> modelObject() const = 0;
};

// What a screen's query gets for a routed object: the model object an adapter stands for, else the object.
inline platform::Value routedQueryValue(const std::shared_ptr<platform::Object>& routed) {
    if (auto adapter = std::dynamic_pointer_cast<RoutedModelObject>(routed))
        if (auto model = adapter->modelObject()) return platform::Value(model);
    return platform::Value(routed);
}

// An aggregate that holds one record, loaded on request.
class RoutedAggregate : public RoutedObject {
public:
    // The string form of the aggregate's key (the identifier that goes into a URL, "4711").
    virtual std::string identifier() const = 0;
    // Whether the record is there.
    virtual bool isLoaded() const = 0;
    // Asks for the record. `loaded` is called once on the main thread when the load has ended: the record is
    // there (at once when it already is; isLoaded tells) or its load failed. The aggregate keeps the listener
    // until then or until cancelRecordRequest.
    virtual void requestRecord(std::function<void()> loaded) = 0;
    // Drops the listener of requestRecord; nothing is called after.
    virtual void cancelRecordRequest() = 0;
};

// A department aggregate.
class RoutedDepartment : public RoutedAggregate {
public:
    // The style of the department record (0 table, 1 grid, 2 showcase, 3 swipe, 4 stretch); none while the
    // record is not loaded.
    virtual std::optional<int64_t> style() const = 0;
    // Whether the department record lists child departments.
    virtual bool hasChildren() const = 0;
};

// An article aggregate.
class RoutedArticle : public RoutedAggregate {
public:
    // The tiling addresses of the article detail's images (empty when there are none or the detail is not
    // loaded).
    virtual std::vector<std::string> imageTilingURLs() const = 0;
};

// A remote suggestion (an article that the server proposes).
class RoutedSuggestion : public RoutedObject {
public:
    virtual std::string identifier() const = 0;
};

// A configurator aggregate or a list position: both open the configurator.
class RoutedConfiguratorObject : public RoutedObject {};

// An article position (basket, lists, orders): the article id of its position record.
class RoutedArticlePosition : public RoutedObject {
public:
    virtual int32_t articleId() const = 0;
};

// A department teaser: the department it shows (none when there is none).
class RoutedDepartmentTeaser : public RoutedObject {
public:
    virtual std::shared_ptr<RoutedDepartment> aggregateDepartment() const = 0;
};

// A teaser: an article teaser (its article id), a URL teaser (its URL), or another kind (neither).
class RoutedTeaser : public RoutedObject {
public:
    virtual std::optional<int32_t> articleId() const = 0;
    virtual std::optional<std::string> url() const = 0;
};

// A physical store record.
class RoutedStore : public RoutedObject {
public:
    virtual std::string name() const = 0;
    virtual std::string address() const = 0;
    virtual double latitude() const = 0;
    virtual double longitude() const = 0;
};

// Makes the aggregates that open-by-id loads: new aggregates with no record for an id. The router uses the
// model's (AggregateRoutes) unless another is set; set to none, open-by-id opens nothing and says so in the log.
class RoutedAggregateFactory {
public:
    virtual ~RoutedAggregateFactory() = default;
    virtual std::shared_ptr<RoutedDepartment> departmentForId(uint32_t id) = 0;
    virtual std::shared_ptr<RoutedArticle> articleForId(uint32_t id) = 0;
};
