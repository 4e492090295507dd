/*
 * Adapts model objects to the routed interfaces the router works with, and picks the adapter for a
 * given object. AggregateRoutes::routed() tests the object's class and wraps it; the adapter then
 * answers by reading the model object it holds at the moment of asking. Department and article
 * adapters can also wait for a record: requestRecord arms a listener, registers it with the
 * aggregate and asks for the record, and success or failure fires the callback. A new request, a
 * cancel or the adapter's end drops the wait, so whoever wants the callback has to keep the
 * adapter alive.
 */
#include "shell/AggregateRoutes.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateListPosition.h"
#include "model/AggregateTeaser.h"
#include "model/RArticleDetail.h"
#include "model/RDepartment.h"
#include "model/RPhysicalStore.h"
#include "model/RTeaser.h"
#include "model/RUser.h"

// Calls the router's listener once, when the load has ended either way. The callback is taken out before it
// runs: it may release the adapter (and so this listener's owner) while it runs.
class AggregateRouteLoadListener {
public:
    void arm(std::function<void()> loaded) { loaded_ = std::move(loaded); }
    void disarm() { loaded_ = nullptr; }
    void fire() {
        auto loaded = std::exchange(loaded_, nullptr);
        // Only the local copy is used from here on, so the callback may cancel or start a request
        // on the same adapter: disarm() then clears a member that is already empty.
        if (loaded) loaded();
    }

private:
    // Empty until arm(), after disarm() and once fire() has taken it. If the aggregate reports
    // again later, fire() finds nothing to run.
    std::function<void()> loaded_;
};

namespace {

// An aggregate without an ident gives an empty string, which the article adapter takes as its cue
// to fall back to the article id.
std::string routeIdentifier(const AggregateObject& aggregate) {
    return aggregate.ident() ? aggregate.ident()->identifier() : std::string();
}

// The department and article adapters ask for their record alike: the router's callback runs at once when the
// record is there; else a listener of the aggregate's kind, kept with its registration until the load ends or
// the request is cancelled, runs it, and `load` starts the load unless it runs already.
template <class Listener, class Listen, class Load>
void requestThrough(std::shared_ptr<Listener>& listener, platform::Subscription& listening, bool loaded,
                    std::function<void()> done, Listen listen, Load load) {
    // A record already there is answered inside the caller's own call, with no listener made.
    // Nothing of the adapter is touched after done(), because the callback may have released it.
    if (loaded) {
        if (done) done();
        return;
    }
    listener = std::make_shared<Listener>();
    listener->arm(std::move(done));
    // Registered before the load is asked for, so an answer that comes during load() is not
    // missed. The registration outlives the answer: fire() only empties the callback, and the
    // listener itself goes at the next request, a cancel or the adapter's destruction.
    listening = listen(listener);
    load();
}

template <class Listener>
void stopListening(std::shared_ptr<Listener>& listener, platform::Subscription& listening) {
    // Without a listener there is nothing to undo, so cancelling twice or before the first request
    // is harmless.
    if (!listener) return;
    // Disarmed first: even if the aggregate still reaches the listener while the registration is
    // being dropped, the cancelled callback cannot run.
    listener->disarm();
    listening.reset();
    listener.reset();
}

}  // namespace

// --- departments

class AggregateDepartmentRoute::Listener : public DepartmentListener, public AggregateRouteLoadListener {
public:
    void updatedDepartment(const RecordPtr<RDepartment>&, AggregateObject&) override { fire(); }
    // The error is not passed on. The callback takes no argument, so the one called back has to
    // ask isLoaded() whether the record came.
    void loadDepartmentError(const platform::ErrorPtr&, AggregateObject&) override { fire(); }
};

AggregateDepartmentRoute::AggregateDepartmentRoute(std::shared_ptr<AggregateDepartment> department)
    : department_(std::move(department)) {}

// The aggregate may live on with other holders; cancelling here keeps a later answer from running
// the callback of an adapter that is gone.
AggregateDepartmentRoute::~AggregateDepartmentRoute() { cancelRecordRequest(); }

std::string AggregateDepartmentRoute::identifier() const { return routeIdentifier(*department_); }

// Reads through the same accessor that requestRecord uses to set a load going, so merely asking
// can start one.
bool AggregateDepartmentRoute::isLoaded() const { return department_->department() != nullptr; }

void AggregateDepartmentRoute::requestRecord(std::function<void()> loaded) {
    // One request at a time: the callback of an earlier request that still waits is dropped
    // without being run.
    cancelRecordRequest();
    requestThrough(
        listener_, listening_, isLoaded(), std::move(loaded),
        [this](const auto& l) { return department_->addDepartmentListener(l); },
        [this] { department_->department(); });
}

void AggregateDepartmentRoute::cancelRecordRequest() {
    stopListening(listener_, listening_);
}

std::optional<int64_t> AggregateDepartmentRoute::style() const {
    auto record = department_->department();
    return record ? std::optional<int64_t>(record->style()) : std::nullopt;
}

bool AggregateDepartmentRoute::hasChildren() const {
    auto record = department_->department();
    return record && !record->childrenIds().empty();
}

std::shared_ptr<platform::Object> AggregateDepartmentRoute::modelObject() const { return department_; }

platform::Value AggregateDepartmentRoute::valueForKey(std::string_view key) const {
    // Tested before the aggregate is asked, so a value the aggregate itself might have under this
    // key is not reached.
    if (key == "aggregate") return platform::Value(std::static_pointer_cast<platform::Object>(department_));
    return department_->valueForKey(key);
}

// --- articles

class AggregateArticleRoute::Listener : public ArticleListener, public AggregateRouteLoadListener {
public:
    void updatedArticle(const RecordPtr<RArticle>&, AggregateObject&) override { fire(); }
    void loadArticleError(const platform::ErrorPtr&, AggregateObject&) override { fire(); }
};

AggregateArticleRoute::AggregateArticleRoute(std::shared_ptr<AggregateArticle> article) : article_(std::move(article)) {}

AggregateArticleRoute::~AggregateArticleRoute() { cancelRecordRequest(); }

std::string AggregateArticleRoute::identifier() const {
    std::string identifier = routeIdentifier(*article_);
    // With no ident, or an empty identifier in it, the number stands in: article 4711 is then
    // identified as "4711".
    return identifier.empty() ? std::to_string(article_->articleId()) : identifier;
}

bool AggregateArticleRoute::isLoaded() const { return article_->article() != nullptr; }

void AggregateArticleRoute::requestRecord(std::function<void()> loaded) {
    cancelRecordRequest();
    requestThrough(
        listener_, listening_, isLoaded(), std::move(loaded),
        [this](const auto& l) { return article_->addArticleListener(l); },
        [this] { article_->article(); });
}

void AggregateArticleRoute::cancelRecordRequest() {
    stopListening(listener_, listening_);
}

std::vector<std::string> AggregateArticleRoute::imageTilingURLs() const {
    auto detail = article_->articleDetail();
    return detail ? detail->imageTilingURLs() : std::vector<std::string>{};
}

std::shared_ptr<platform::Object> AggregateArticleRoute::modelObject() const { return article_; }

platform::Value AggregateArticleRoute::valueForKey(std::string_view key) const {
    if (key == "aggregate") return platform::Value(std::static_pointer_cast<platform::Object>(article_));
    return article_->valueForKey(key);
}

// --- the others

std::shared_ptr<platform::Object> AggregateConfiguratorRoute::modelObject() const { return object_; }

std::string SuggestionRoute::identifier() const { return suggestion_->ident()->identifier(); }

// The position's article id, as the signed number a URL shows it.
int32_t AggregateArticlePositionRoute::articleId() const { return static_cast<int32_t>(position_->articleId()); }

std::shared_ptr<platform::Object> AggregateArticlePositionRoute::modelObject() const { return position_; }

std::shared_ptr<RoutedDepartment> AggregateDepartmentTeaserRoute::aggregateDepartment() const {
    // Each call makes a new adapter, or none when the teaser has no department. Keep the returned
    // one while a request waits: a second call gives an adapter that knows nothing of that
    // request, and releasing the first cancels it.
    return AggregateRoutes::department(teaser_->aggregateDepartment());
}

std::shared_ptr<platform::Object> AggregateDepartmentTeaserRoute::modelObject() const { return teaser_; }

std::optional<int32_t> AggregateTeaserRoute::articleId() const {
    // The cast gives null for a missing teaser record as well as for another kind of teaser, so
    // both end as no id.
    auto article = std::dynamic_pointer_cast<const RArticleTeaser>(teaser_->teaser());
    // Ids above 2147483647 turn negative in the signed result: 4294967295 becomes -1.
    return article ? std::optional<int32_t>(static_cast<int32_t>(article->articleId())) : std::nullopt;
}

std::optional<std::string> AggregateTeaserRoute::url() const {
    auto url = std::dynamic_pointer_cast<const RURLTeaser>(teaser_->teaser());
    return url ? std::optional<std::string>(url->url()) : std::nullopt;
}

std::shared_ptr<platform::Object> AggregateTeaserRoute::modelObject() const { return teaser_; }

std::string PhysicalStoreRoute::name() const { return store_->name(); }
std::string PhysicalStoreRoute::address() const { return store_->address(); }
double PhysicalStoreRoute::latitude() const { return store_->location().latitude; }
double PhysicalStoreRoute::longitude() const { return store_->location().longitude; }

// --- the factory

std::shared_ptr<RoutedObject> AggregateRoutes::routed(const std::shared_ptr<platform::Object>& object) {
    if (!object) return nullptr;
    // An adapter passed in again comes back as the same object, so it is not wrapped twice and a
    // request waiting in it stays.
    if (auto routed = std::dynamic_pointer_cast<RoutedObject>(object)) return routed;
    // A configurator is a department aggregate, a department teaser a teaser: the narrower kinds go first.
    if (std::dynamic_pointer_cast<AggregateConfigurator>(object) || std::dynamic_pointer_cast<AggregateListPosition>(object))
        return std::make_shared<AggregateConfiguratorRoute>(std::static_pointer_cast<AggregateObject>(object));
    if (auto department = std::dynamic_pointer_cast<AggregateDepartment>(object))
        return std::make_shared<AggregateDepartmentRoute>(std::move(department));
    if (auto article = std::dynamic_pointer_cast<AggregateArticle>(object))
        return std::make_shared<AggregateArticleRoute>(std::move(article));
    if (auto position = std::dynamic_pointer_cast<AggregateArticlePosition>(object))
        return std::make_shared<AggregateArticlePositionRoute>(std::move(position));
    if (auto teaser = std::dynamic_pointer_cast<AggregateDepartmentTeaser>(object))
        return std::make_shared<AggregateDepartmentTeaserRoute>(std::move(teaser));
    if (auto teaser = std::dynamic_pointer_cast<AggregateTeaser>(object))
        return std::make_shared<AggregateTeaserRoute>(std::move(teaser));
    return nullptr;
}

std::shared_ptr<RoutedDepartment> AggregateRoutes::department(std::shared_ptr<AggregateDepartment> department) {
    return department ? std::make_shared<AggregateDepartmentRoute>(std::move(department)) : nullptr;
}

std::shared_ptr<RoutedArticle> AggregateRoutes::article(std::shared_ptr<AggregateArticle> article) {
    return article ? std::make_shared<AggregateArticleRoute>(std::move(article)) : nullptr;
}

std::shared_ptr<RoutedSuggestion> AggregateRoutes::suggestion(std::shared_ptr<const RSuggestion> suggestion) {
    return suggestion ? std::make_shared<SuggestionRoute>(std::move(suggestion)) : nullptr;
}

std::shared_ptr<RoutedStore> AggregateRoutes::store(std::shared_ptr<const RPhysicalStore> store) {
    return store ? std::make_shared<PhysicalStoreRoute>(std::move(store)) : nullptr;
}

std::shared_ptr<RoutedDepartment> AggregateRoutes::departmentForId(uint32_t id) {
    // Goes through department(), so if no aggregate is made the result is null, not an adapter
    // around nothing.
    return department(AggregateDepartment::makeWithDepartmentId(id));
}

std::shared_ptr<RoutedArticle> AggregateRoutes::articleForId(uint32_t id) { return article(AggregateArticle::make(id)); }
