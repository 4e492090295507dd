#pragma once
#include <string>
#include <utility>
#include <vector>
#include "model/RArticle.h"
#include "platform/Object.h"

// The customer's article configuration: no external id and no unit price multiplier are written, and the
// article record carries no dynamic properties. Created by name ("ArticleConfigImpl", registered by
// registerModelClasses) for a shop that wants to hand it to RArticle::setConfigProvider; the application
// itself hands it to nobody, so articles are read without a provider. It names no image or text for a
// property value (the configured property flags then show none). Holds no state; any thread.
class ArticleConfigImpl : public platform::Object, public RArticleConfig {
public:
    std::string className() const override { return "ArticleConfigImpl"; }

    bool writeExternalId() const { return false; }
    bool writeUnitPriceMultiplier() const { return false; }
    // None: an article record read with this provider has no property values.
    std::vector<std::pair<std::string, int>> properties() const override { return {}; }
};
