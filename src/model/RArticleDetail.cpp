/*
 * Turns an article's detail record into fields and back, and starts the image loads for the ids it
 * holds. The reading constructor and writeToWriter are a pair: both walk the fields in one fixed
 * order, so a field added or moved in one needs the same change in the other. Both also ask
 * RecordContext for the sync protocol version, which has to be the same when a record is read back
 * as when it was written.
 */
#include "model/RArticleDetail.h"
#include "foundation/ZDRWriter.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RecordContext.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"

RArticleDetail::RArticleDetail(ZDRReader& reader) {
    imageIds_ = readIdList(reader);
    cellGroups_ = readCellGroups(reader);
    uint32_t urls = reader.readUInt();
    for (uint32_t i = 0; i < urls; ++i) tilingURLs_.push_back(readText1(reader));
    if (reader.readBOOL()) rebatePoints_ = reader.readUInt();
    // The version is tested first so that at version 8 or below not even the flag is read. A set
    // flag with no string behind it gives an empty address, not an absent one.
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

void RArticleDetail::loadImageWithArgs(const std::shared_ptr<ResourceAccess>& ra, const ZDRIdentArgs& args,
                                       const std::shared_ptr<ImageReceiver>& receiver,
                                       std::optional<uint32_t> imageId) const {
    // An image id of 0 still counts as an id and is passed on; only an absent optional is skipped.
    if (imageId && ra) ra->loadImage(ZDRIdent32WithArgs::make(*imageId, args), receiver);
}

void RArticleDetail::loadImagesWithArgs(const std::shared_ptr<ResourceAccess>& ra, const ZDRIdentArgs& args,
                                        const std::shared_ptr<ImageReceiver>& receiver) const {
    // An id that stands twice in the list is requested twice, and one receiver gets the results of
    // all the loads.
    for (uint32_t id : imageIds_) loadImageWithArgs(ra, args, receiver, id);
}

void RArticleDetail::writeToWriter(ZDRWriter& writer) const {
    writeIdList(writer, imageIds_);
    writeCellGroups(writer, cellGroups_);
    writer.writeUInt(uint32_t(tilingURLs_.size()));
    for (const auto& url : tilingURLs_) writeText1(writer, url);
    // The flag is written even without points; its result then decides whether the number follows.
    if (writer.writeBOOL(rebatePoints_.has_value())) writer.writeUInt(*rebatePoints_);
    if (RecordContext::syncProtocolVersion() > 8 && writer.writeBOOL(articleURL_.has_value()))
        writer.writeNSString(*articleURL_);
}

void RDepartmentDetail::writeToWriter(ZDRWriter& writer) const {
    // Without a page the record is written as no bytes at all.
    if (page_) RPageFactory::writePage(writer, *page_);
}

platform::Value RArticleDetail::valueForKey(std::string_view key) const {
    if (key == "imageIds") return platform::Value::Array(imageIds_.begin(), imageIds_.end());
    if (key == "imageTilingURLs") return platform::Value::Array(tilingURLs_.begin(), tilingURLs_.end());
    // An absent value answers with an empty Value here and does not fall through to the base
    // class.
    if (key == "rebatePoints") return rebatePoints_ ? platform::Value(*rebatePoints_) : platform::Value();
    if (key == "articleURL") return articleURL_ ? platform::Value(*articleURL_) : platform::Value();
    return platform::Object::valueForKey(key);
}
