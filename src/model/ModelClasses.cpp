#include "model/ModelClasses.h"
#include "model/AggregateTeaser.h"
#include "model/ArticleConfigImpl.h"
#include "model/ArticlePosition.h"
#include "model/ListPosition.h"
#include "model/RPage.h"
#include "model/RPhysicalStore.h"
#include "model/RPrice.h"
#include "model/ResourceAccessConfigImpl.h"
#include "platform/ClassRegistry.h"

void registerModelClasses() {
    auto& registry = platform::ClassRegistry::shared();
    if (!registry.hasClass("ResourceAccessConfigImpl"))
        registry.add<ResourceAccessConfigImpl>();
    if (!registry.hasClass("ArticleConfigImpl")) registry.add<ArticleConfigImpl>();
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
