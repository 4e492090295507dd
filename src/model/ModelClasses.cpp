#include "model/ModelClasses.h"
#include "model/AggregateArticle.h"
#include "model/AggregateArticlePosition.h"
#include "model/AggregateDepartment.h"
#include "model/AggregateListPosition.h"
#include "model/AggregateLongtailArticle.h"
#include "model/AggregatePosition.h"
#include "model/AggregateSuggestionPosition.h"
#include "model/AggregateTeaser.h"
#include "model/ArticleConfigImpl.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/RPage.h"
#include "model/RPhysicalStore.h"
#include "model/RPrice.h"
#include "model/ResourceAccessConfigImpl.h"
#include "platform/ClassRegistry.h"

namespace {

// Files an aggregate class under its base, so that asking by name whether a list's element is a kind of
// "AggregatePosition" (or of article, department, teaser) sees the subclasses too. Aggregates are made from
// their records by their own make functions: by name the registry makes none.
template <class T, class Base = void>
void fileAggregateKind(platform::ClassRegistry& registry) {
    registry.add<T, Base>([] { return std::shared_ptr<T>(); });
}

void fileAggregateKinds(platform::ClassRegistry& registry) {
    fileAggregateKind<AggregateObject>(registry);
    fileAggregateKind<AggregateArticle, AggregateObject>(registry);
    fileAggregateKind<AggregateLongtailArticle, AggregateArticle>(registry);
    fileAggregateKind<AggregateDepartment, AggregateObject>(registry);
    fileAggregateKind<AggregateConfigurator, AggregateDepartment>(registry);
    fileAggregateKind<AggregateTeaser, AggregateObject>(registry);
    fileAggregateKind<AggregateDepartmentTeaser, AggregateTeaser>(registry);
    fileAggregateKind<AggregatePosition, AggregateObject>(registry);
    fileAggregateKind<AggregateArticlePosition, AggregatePosition>(registry);
    fileAggregateKind<AggregateSuggestionPosition, AggregateArticlePosition>(registry);
    fileAggregateKind<AggregateListPosition, AggregatePosition>(registry);
}

}  // namespace

void registerModelClasses() {
    auto& registry = platform::ClassRegistry::shared();
    if (!registry.hasClass("ResourceAccessConfigImpl"))
        registry.add<ResourceAccessConfigImpl>();
    if (!registry.hasClass("ArticleConfigImpl")) registry.add<ArticleConfigImpl>();
    fileAggregateKinds(registry);
    // The rebate comment is part of the standard price record: without the class its bytes would be skipped.
    RPrice::registerStandardFieldClasses();
    ListPosition::registerKind();
    ArticlePosition::registerKind();
    // A store's page is a content page (cells, HTML or text) with its type byte; an unknown type breaks the
    // record.
    RPhysicalStore::setPageReader([](ZDRReader& reader) -> std::shared_ptr<const ZDRSerializable> {
        return RPageFactory::readPage(reader);
    });
    // A department's children begin with its teasers.
    installTeaserAggregates();
}
