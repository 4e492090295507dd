#include "model/RArticleDetail.h"
#include "foundation/ZDRWriter.h"
#include "model/ModelServices.h"
#include "model/RArticle.h"
#include "model/RecordContext.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"

namespace {
// Counted by a u32 and read one by one, so a count larger than what remains ends at the reader's bound.
std::vector<uint32_t> readIds32(ZDRReader& reader) {
    uint32_t n = reader.readUInt();
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < n; ++i) ids.push_back(reader.readUInt());
    return ids;
}
}  // namespace

RArticleDetail::RArticleDetail(ZDRReader& reader) {
    imageIds_ = readIds32(reader);
    cellGroups_ = readCellGroups(reader);
    uint32_t urls = reader.readUInt();
    for (uint32_t i = 0; i < urls; ++i) tilingURLs_.push_back(readText1(reader));
    if (reader.readBOOL()) rebatePoints_ = reader.readUInt();
    if (RecordContext::syncProtocolVersion() > 8 && reader.readBOOL())
        articleURL_ = reader.copyString().value_or(std::string());
}

RArticleDetail::RArticleDetail(std::vector<uint32_t> imageIds, std::vector<RCellGroupPtr> cellGroups,
                               std::vector<std::string> imageTilingURLs, std::optional<uint32_t> rebatePoints,
                               std::optional<std::string> articleURL)
    : imageIds_(std::move(imageIds)),
      cellGroups_(std::move(cellGroups)),
      tilingURLs_(std::move(imageTilingURLs)),
      rebatePoints_(rebatePoints),
      articleURL_(std::move(articleURL)) {}

void RArticleDetail::loadImageWithArgs(const ZDRIdentArgs& args, const std::shared_ptr<ImageReceiver>& receiver,
                                       std::optional<uint32_t> imageId) const {
    if (!imageId) return;
    auto services = ModelServices::shared();
    auto ra = services ? services->ra() : nullptr;
    if (ra) ra->loadImage(ZDRIdent32WithArgs::make(*imageId, args), receiver);
}

void RArticleDetail::loadImagesWithArgs(const ZDRIdentArgs& args, const std::shared_ptr<ImageReceiver>& receiver) const {
    for (uint32_t id : imageIds_) loadImageWithArgs(args, receiver, id);
}

void RArticleDetail::writeToWriter(ZDRWriter& writer) const {
    writer.writeUInt(uint32_t(imageIds_.size()));
    for (uint32_t id : imageIds_) writer.writeUInt(id);
    writeCellGroups(writer, cellGroups_);
    writer.writeUInt(uint32_t(tilingURLs_.size()));
    for (const auto& url : tilingURLs_) writeText1(writer, url);
    if (writer.writeBOOL(rebatePoints_.has_value())) writer.writeUInt(*rebatePoints_);
    if (RecordContext::syncProtocolVersion() > 8 && writer.writeBOOL(articleURL_.has_value()))
        writer.writeNSString(*articleURL_);
}

void RDepartmentDetail::writeToWriter(ZDRWriter& writer) const {
    if (page_) RPageFactory::writePage(writer, *page_);
}
