#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "foundation/ZDRIdent.h"
#include "model/ModelRecord.h"
#include "model/RPage.h"
#include "platform/Object.h"

class ImageReceiver;
class ResourceAccess;

// The extra data of an article's detail screen (resource 5): its image ids, cell groups, the image tiling URLs,
// rebate points and the article's web address. Read-only; writeToWriter writes the same layout back.
// Key-value reading: "imageIds" and "imageTilingURLs" (arrays), "rebatePoints", "articleURL".
class RArticleDetail : public ModelRecord, public platform::Object {
public:
    explicit RArticleDetail(ZDRReader& reader);
    RArticleDetail(std::vector<uint32_t> imageIds, std::vector<RCellGroupPtr> cellGroups,
                   std::vector<std::string> imageTilingURLs, std::optional<uint32_t> rebatePoints,
                   std::optional<std::string> articleURL);

    const std::vector<uint32_t>& imageIds() const { return imageIds_; }
    const std::vector<RCellGroupPtr>& cellGroups() const { return cellGroups_; }
    const std::vector<std::string>& imageTilingURLs() const { return tilingURLs_; }
    std::optional<uint32_t> rebatePoints() const { return rebatePoints_; }
    const std::optional<std::string>& articleURL() const { return articleURL_; }

    // Loads the image of the id in the variant the arguments name through the caller's resource access;
    // nothing without an id or a resource access.
    void loadImageWithArgs(const std::shared_ptr<ResourceAccess>& ra, const ZDRIdentArgs& args,
                           const std::shared_ptr<ImageReceiver>& receiver, std::optional<uint32_t> imageId) const;
    // Every image, in imageIds order.
    void loadImagesWithArgs(const std::shared_ptr<ResourceAccess>& ra, const ZDRIdentArgs& args,
                            const std::shared_ptr<ImageReceiver>& receiver) const;

    void writeToWriter(ZDRWriter& writer) const override;
    platform::Value valueForKey(std::string_view key) const override;

private:
    std::vector<uint32_t> imageIds_;
    std::vector<RCellGroupPtr> cellGroups_;
    std::vector<std::string> tilingURLs_;
    std::optional<uint32_t> rebatePoints_;
    std::optional<std::string> articleURL_;
};

// The content page of a department (resource 8, which the standard resource table does not register).
class RDepartmentDetail : public ModelRecord {
public:
    explicit RDepartmentDetail(ZDRReader& reader) : page_(RPageFactory::createPageFromReader(reader)) {}
    const RPagePtr& page() const { return page_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    RPagePtr page_;
};
