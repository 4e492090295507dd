#pragma once
#include <memory>
#include <string>
#include <vector>
#include "foundation/ZDRData.h"
#include "foundation/ZDRIdent.h"

class ZDRReader;
class ZDRWriter;

// The article idents of a part list: id bytes (u8 length), name (1-byte-length text), a u8 count of u32
// article ids kept as keys. Nothing fills a shop's part list yet.
class RPartList {
public:
    explicit RPartList(ZDRReader& reader);
    RPartList(ZDRData id, std::string name, const std::vector<uint32_t>& articleIds);
    const ZDRData& id_() const { return id_bytes_; }
    const std::string& name() const { return name_; }
    const std::vector<std::shared_ptr<const ZDRIdent32>>& articleIds() const { return articleIds_; }
    // Whether an ident of the list equals the given one.
    bool partListContainsIdent(const ZDRIdent& ident) const;
    void writeToWriter(ZDRWriter& writer) const;

private:
    ZDRData id_bytes_;
    std::string name_;
    std::vector<std::shared_ptr<const ZDRIdent32>> articleIds_;
};
