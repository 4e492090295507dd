#pragma once
#include "model/Receivers.h"
#include "platform/Error.h"

class AggregateObject;

// What the aggregates tell the screens, cells and data sources that register with them. Every method gets
// the record that arrived (or the error of the failed load) and the aggregate that reports it. Listeners are
// held weakly and are called on the main thread: the aggregates hand every result over to the main run loop
// before they store it, so a listener may touch views and read the aggregate directly.
// A failure method that a listener does not care about may be left as it is.

class ArticleListener {
public:
    virtual ~ArticleListener() = default;
    virtual void updatedArticle(const RecordPtr<RArticle>& article, AggregateObject& aggregate) = 0;
    virtual void loadArticleError(const platform::ErrorPtr&, AggregateObject&) {}
};

class ArticleDetailListener {
public:
    virtual ~ArticleDetailListener() = default;
    virtual void updatedArticleDetail(const RecordPtr<RArticleDetail>& detail, AggregateObject& aggregate) = 0;
    virtual void loadArticleDetailError(const platform::ErrorPtr&, AggregateObject&) {}
};

class PriceListener {
public:
    virtual ~PriceListener() = default;
    virtual void updatedPrice(const RecordPtr<RPrice>& price, AggregateObject& aggregate) = 0;
    virtual void loadPriceError(const platform::ErrorPtr&, AggregateObject&) {}
};

class StockListener {
public:
    virtual ~StockListener() = default;
    virtual void updatedStock(const RecordPtr<RStock>& stock, AggregateObject& aggregate) = 0;
    virtual void loadStockError(const platform::ErrorPtr&, AggregateObject&) {}
};

class IconListener {
public:
    virtual ~IconListener() = default;
    virtual void updatedIcon(const RecordPtr<RImage>& icon, AggregateObject& aggregate) = 0;
    virtual void loadIconError(const platform::ErrorPtr&, AggregateObject&) {}
};

class ImageListener {
public:
    virtual ~ImageListener() = default;
    virtual void updatedImage(const RecordPtr<RImage>& image, AggregateObject& aggregate) = 0;
    virtual void loadImageError(const platform::ErrorPtr&, AggregateObject&) {}
};

class PackagingListener {
public:
    virtual ~PackagingListener() = default;
    virtual void updatedPackaging(const RecordPtr<RPackaging>& packaging, AggregateObject& aggregate) = 0;
    virtual void loadPackagingError(const platform::ErrorPtr&, AggregateObject&) {}
};

class DepartmentListener {
public:
    virtual ~DepartmentListener() = default;
    virtual void updatedDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) = 0;
    virtual void loadDepartmentError(const platform::ErrorPtr&, AggregateObject&) {}
};

class DepartmentDetailListener {
public:
    virtual ~DepartmentDetailListener() = default;
    virtual void updatedDepartmentDetail(const RecordPtr<RDepartmentDetail>& detail, AggregateObject& aggregate) = 0;
    virtual void loadDepartmentDetailError(const platform::ErrorPtr&, AggregateObject&) {}
};

class ChildrenListener {
public:
    virtual ~ChildrenListener() = default;
    virtual void updatedChildren(AggregateObject& aggregate) = 0;
};

class LongtailListener {
public:
    virtual ~LongtailListener() = default;
    virtual void updatedLongtail(const RecordPtr<RIdList>& longtail, AggregateObject& aggregate) = 0;
    virtual void loadLongtailError(const platform::ErrorPtr&, AggregateObject&) {}
};

class ParentDepartmentListener {
public:
    virtual ~ParentDepartmentListener() = default;
    virtual void updatedParentDepartment(const RecordPtr<RDepartment>& department, AggregateObject& aggregate) = 0;
    virtual void loadParentDepartmentError(const platform::ErrorPtr&, AggregateObject&) {}
};
