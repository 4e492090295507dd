#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Subscription.h"
#include "shell/RoutedObjects.h"

class AggregateArticle;
class AggregateArticlePosition;
class AggregateDepartment;
class AggregateDepartmentTeaser;
class AggregateObject;
class AggregateTeaser;
class RPhysicalStore;
class RSuggestion;

// The model's objects as the URL router reads them: one adapter per kind the router routes, over the real
// model class, and the factory (AggregateRoutes) that picks the adapter for an object and makes the
// aggregates of open-by-id. The router wraps every model object it is given with routed(), so screens and
// lists hand it aggregates as they are; the queries it makes carry the model objects again (an adapter is
// never what a screen receives, except for the records that are no objects: suggestions and stores).
//
// Adapters hold their model object; the department and article adapters listen to their aggregate only
// between requestRecord and the end of the load (or cancelRecordRequest). Main thread only, like the router.

// A department aggregate (an AggregateConfigurator is routed as a configurator, not as a department).
class AggregateDepartmentRoute : public RoutedDepartment, public RoutedModelObject {
public:
    explicit AggregateDepartmentRoute(std::shared_ptr<AggregateDepartment> department);
    ~AggregateDepartmentRoute() override;
    std::string identifier() const override;
    bool isLoaded() const override;
    // Asks the aggregate for its department record and listens until it arrives or fails to load.
    void requestRecord(std::function<void()> loaded) override;
    void cancelRecordRequest() override;
    std::optional<int64_t> style() const override;
    bool hasChildren() const override;
    const std::shared_ptr<AggregateDepartment>& aggregate() const { return department_; }
    std::shared_ptr<platform::Object> modelObject() const override;
    // "aggregate": the department aggregate; any other key is the aggregate's.
    platform::Value valueForKey(std::string_view key) const override;

private:
    class Listener;
    std::shared_ptr<AggregateDepartment> department_;
    std::shared_ptr<Listener> listener_;
    platform::Subscription listening_;
};

// An article aggregate.
class AggregateArticleRoute : public RoutedArticle, public RoutedModelObject {
public:
    explicit AggregateArticleRoute(std::shared_ptr<AggregateArticle> article);
    ~AggregateArticleRoute() override;
    std::string identifier() const override;
    bool isLoaded() const override;
    // Asks the aggregate for its article record and listens until it arrives or fails to load.
    void requestRecord(std::function<void()> loaded) override;
    void cancelRecordRequest() override;
    // The tiling addresses of the article detail held; asking starts the detail's load when it is missing.
    std::vector<std::string> imageTilingURLs() const override;
    const std::shared_ptr<AggregateArticle>& aggregate() const { return article_; }
    std::shared_ptr<platform::Object> modelObject() const override;
    platform::Value valueForKey(std::string_view key) const override;

private:
    class Listener;
    std::shared_ptr<AggregateArticle> article_;
    std::shared_ptr<Listener> listener_;
    platform::Subscription listening_;
};

// A configurator aggregate or a list position: both open the configurator with the object itself.
class AggregateConfiguratorRoute : public RoutedConfiguratorObject, public RoutedModelObject {
public:
    explicit AggregateConfiguratorRoute(std::shared_ptr<AggregateObject> object) : object_(std::move(object)) {}
    std::shared_ptr<platform::Object> modelObject() const override;

private:
    std::shared_ptr<AggregateObject> object_;
};

// A suggestion of the remote user: the article it names.
class SuggestionRoute : public RoutedSuggestion {
public:
    explicit SuggestionRoute(std::shared_ptr<const RSuggestion> suggestion) : suggestion_(std::move(suggestion)) {}
    std::string identifier() const override;
    const std::shared_ptr<const RSuggestion>& suggestion() const { return suggestion_; }

private:
    std::shared_ptr<const RSuggestion> suggestion_;
};

// An article position aggregate (basket, lists, orders, suggestions): the article id of its position.
class AggregateArticlePositionRoute : public RoutedArticlePosition, public RoutedModelObject {
public:
    explicit AggregateArticlePositionRoute(std::shared_ptr<AggregateArticlePosition> position)
        : position_(std::move(position)) {}
    int32_t articleId() const override;
    std::shared_ptr<platform::Object> modelObject() const override;

private:
    std::shared_ptr<AggregateArticlePosition> position_;
};

// A department teaser aggregate: its department aggregate, routed.
class AggregateDepartmentTeaserRoute : public RoutedDepartmentTeaser, public RoutedModelObject {
public:
    explicit AggregateDepartmentTeaserRoute(std::shared_ptr<AggregateDepartmentTeaser> teaser) : teaser_(std::move(teaser)) {}
    std::shared_ptr<RoutedDepartment> aggregateDepartment() const override;
    std::shared_ptr<platform::Object> modelObject() const override;

private:
    std::shared_ptr<AggregateDepartmentTeaser> teaser_;
};

// A teaser aggregate: an article teaser's article id, a URL teaser's address; neither for another teaser.
class AggregateTeaserRoute : public RoutedTeaser, public RoutedModelObject {
public:
    explicit AggregateTeaserRoute(std::shared_ptr<AggregateTeaser> teaser) : teaser_(std::move(teaser)) {}
    std::optional<int32_t> articleId() const override;
    std::optional<std::string> url() const override;
    std::shared_ptr<platform::Object> modelObject() const override;

private:
    std::shared_ptr<AggregateTeaser> teaser_;
};

// A physical store record.
class PhysicalStoreRoute : public RoutedStore {
public:
    explicit PhysicalStoreRoute(std::shared_ptr<const RPhysicalStore> store) : store_(std::move(store)) {}
    std::string name() const override;
    std::string address() const override;
    double latitude() const override;
    double longitude() const override;
    const std::shared_ptr<const RPhysicalStore>& store() const { return store_; }

private:
    std::shared_ptr<const RPhysicalStore> store_;
};

// The router's factory over the model.
class AggregateRoutes : public RoutedAggregateFactory {
public:
    // The router's view of an object: the object itself when it is a routed kind already, else the adapter
    // of its model class, tested in the router's order (configurator or list position, department, article,
    // article position, department teaser, teaser); none for any other object.
    static std::shared_ptr<RoutedObject> routed(const std::shared_ptr<platform::Object>& object);
    static std::shared_ptr<RoutedDepartment> department(std::shared_ptr<AggregateDepartment> department);
    static std::shared_ptr<RoutedArticle> article(std::shared_ptr<AggregateArticle> article);
    // The records that are no objects are wrapped by kind; none for none.
    static std::shared_ptr<RoutedSuggestion> suggestion(std::shared_ptr<const RSuggestion> suggestion);
    static std::shared_ptr<RoutedStore> store(std::shared_ptr<const RPhysicalStore> store);

    // New aggregates with no record for the id (their load starts when they are made).
    std::shared_ptr<RoutedDepartment> departmentForId(uint32_t id) override;
    std::shared_ptr<RoutedArticle> articleForId(uint32_t id) override;
};
