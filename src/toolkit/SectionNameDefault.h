#pragma once
#include "platform/Object.h"
#include "model/AsynchronousDatasourceElement.h"

// The default section-name strategy: an element's section is named after its class ("AggregateDepartment",
// "AggregateArticle", "AggregateArticlePosition"), so a grouped list shows one section per kind of element.
// Elements take "SectionNameProtocolImpl" from the class registry when there is one, else this class.
class SectionNameDefault : public platform::Object, public SectionNameProtocol {
public:
    std::optional<std::string> sectionName(const AsynchronousDatasourceElement& element) const override {
        return element.className();
    }
    bool sectionNameFound() const override { return true; }
};
