#pragma once
#include <cstdint>
#include <string_view>
#include "foundation/ZDRData.h"
#include "model/ModelRecord.h"

// The properties of a tiled, zoomable article image: a u32-length blob holding the XML properties document
// ("<IMAGE_PROPERTIES WIDTH=... HEIGHT=... TILESIZE=... />"). At each element start the integer attributes
// "WIDTH", "HEIGHT" and "TILESIZE" are taken (0 when missing), so the last element wins; a document that breaks
// off keeps what was read before the break. An image server answers with the document itself (not a blob):
// that is read too, and stored as a blob like any other.
class RTiledImageProperties final : public ModelRecord {
public:
    explicit RTiledImageProperties(ZDRReader& reader);
    explicit RTiledImageProperties(ZDRData xml);
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t tileSize() const { return tileSize_; }
    const ZDRData& xml() const { return xml_; }
    void writeToWriter(ZDRWriter& writer) const override;

private:
    void parse(std::string_view xml);
    ZDRData xml_;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    uint32_t tileSize_ = 0;
};
