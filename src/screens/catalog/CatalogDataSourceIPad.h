#pragma once
#include "screens/catalog/CatalogDataSource.h"

// The department list page's data source on the tablet: the phone's, with the tablet's article cell
// identifier. Main thread only.
class CatalogDataSourceIPad : public CatalogDataSource {
public:
    using CatalogDataSource::CatalogDataSource;
    std::string articleCellIdentifier() const override { return "ArticleCellIPad"; }
};
