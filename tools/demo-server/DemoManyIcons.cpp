#include "DemoManyIcons.h"
#include <zlib.h>
#include <array>
#include <map>
#include <stdexcept>
#include "DemoBytes.h"
#include "DemoShopCatalogue.h"

namespace demo {

namespace {

using bytes::putText1;
using bytes::putU32;

void putU32BigEndian(std::string& out, uint32_t v) {
    for (int i = 3; i >= 0; --i) out += char((v >> (8 * i)) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32BigEndian(out, uint32_t(data.size()));
    std::string body = std::string(type, 4) + data;
    out += body;
    putU32BigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// The compressed rows of a picture in one colour: each row filtered by "Sub", so that after its first pixel
// it is all zeros. Compressed a row at a time; the picture is never held whole.
std::string compressedRows(const std::array<uint8_t, 4>& rgba, uint32_t side) {
    std::string row(1 + size_t(side) * 4, '\0');
    row[0] = 1;  // Sub
    for (int i = 0; i < 4; ++i) row[1 + i] = char(rgba[size_t(i)]);
    z_stream z{};
    if (deflateInit(&z, 6) != Z_OK) throw std::runtime_error("many icons: deflateInit failed");
    std::string out;
    std::string buffer(1 << 16, '\0');
    for (uint32_t y = 0; y < side; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = uInt(row.size());
        const int flush = y + 1 == side ? Z_FINISH : Z_NO_FLUSH;
        int result;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            result = deflate(&z, flush);
            out.append(buffer.data(), buffer.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    }
    deflateEnd(&z);
    return out;
}

// The four colours' rows of a side, made once (the server's start-up is single-threaded).
const std::string& colourRows(uint32_t index, uint32_t side) {
    static std::map<uint32_t, std::array<std::string, 4>> bySide;
    auto found = bySide.find(side);
    if (found == bySide.end()) {
        found = bySide.emplace(side, std::array<std::string, 4>{compressedRows({0x29, 0x80, 0xb9, 0xff}, side),
                                                                compressedRows({0x27, 0xae, 0x60, 0xff}, side),
                                                                compressedRows({0xe6, 0x7e, 0x22, 0xff}, side),
                                                                compressedRows({0x8e, 0x44, 0xad, 0xff}, side)})
                    .first;
    }
    return found->second[index % 4];
}

// The article record as the client reads it: texts, the icon, per-warehouse limits and the sort order.
std::string articleRecord(uint32_t index, uint32_t iconId) {
    std::string out;
    putText1(out, "Icon article " + std::to_string(index + 1));
    putText1(out, std::to_string(9000000 + index));
    putText1(out, "Large icon");
    putText1(out, "Ferrum Tools");
    out += char(0);  // no GTIN
    out += char(0);  // no supplier number
    putText1(out, "Stück");  // the unit, in the German demo shop's language
    out += char(1);
    putU32(out, iconId);
    out += char(0), out += char(uint8_t(255));  // at most 255 per order
    out += char(0);                             // no packaging
    out += char(0), out += char(1), out += char(0);  // quantity step 1 (u16)
    putU32(out, index + 1);                     // sort order
    out += char(0);                             // no parent article
    return out;
}

std::string departmentRecord(uint32_t count) {
    std::string out;
    putText1(out, "Many icons");
    out += char(1);
    putU32(out, 100);
    putU32(out, count);
    for (uint32_t i = 0; i < count; ++i) putU32(out, kManyIconsFirstId + i);
    putU32(out, 0);  // no children
    out += char(0);  // no icon of its own
    out += char(0);  // style 0: a table
    out += char(0);  // the same count in every warehouse
    putU32(out, count);
    out += char(0), out += char(1);  // visible everywhere
    out += char(0);                  // no teasers
    return out;
}

// The department record with one more child id: name, parent, article ids, then the children.
std::string withChild(const std::string& record, uint32_t child) {
    auto u32At = [&](size_t at) {
        if (at + 4 > record.size()) throw std::runtime_error("many icons: department record too short");
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(record[at + size_t(i)])) << (8 * i);
        return v;
    };
    size_t at = 1 + size_t(uint8_t(record.at(0)));
    at += record.at(at) ? 5 : 1;
    at += 4 + size_t(u32At(at)) * 4;
    const uint32_t children = u32At(at);
    std::string count, id;
    putU32(count, children + 1);
    putU32(id, child);
    const size_t end = at + 4 + size_t(children) * 4;
    return record.substr(0, at) + count + record.substr(at + 4, end - at - 4) + id + record.substr(end);
}

}  // namespace

std::string manyIconsPicture(uint32_t index, uint32_t side) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putU32BigEndian(header, side);
    putU32BigEndian(header, side);
    header += char(8), header += char(6), header += char(0), header += char(0), header += char(0);  // RGBA, 8 bits
    putChunk(png, "IHDR", header);
    putChunk(png, "tEXt", std::string("Comment") + '\0' + "icon " + std::to_string(index));
    putChunk(png, "IDAT", colourRows(index, side));
    putChunk(png, "IEND", "");
    return png;
}

void addManyIcons(DemoCatalogue& c, uint32_t shop, uint32_t count, uint32_t side) {
    CatalogueResource* icons = c.domain(kDemoSharedDomainId).resource("ICON");
    CatalogueResource* prices = c.domain(shop).resource("PRICE");
    CatalogueResource* stocks = c.domain(shop).resource("STOCK");
    CatalogueResource* departments = c.domain(shop).resource("DEPARTMENT");
    if (!icons || !prices || !stocks || !departments) throw std::runtime_error("many icons: the shop lacks a resource");
    icons->fetched = true;
    const CatalogueRecord* price = prices->find(*ZDRIdent32::make(1));
    const CatalogueRecord* stock = stocks->find(*ZDRIdent32::make(1));
    CatalogueRecord* tools = departments->find(*ZDRIdent32::make(100));
    if (!price || !stock || !tools) throw std::runtime_error("many icons: the shop lacks article 1 or department 100");
    const std::string priceBytes = price->dataFor(""), stockBytes = stock->dataFor("");
    const std::string toolsBytes = withChild(tools->dataFor(""), kManyIconsDepartmentId);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = kManyIconsFirstId + i;
        c.putRecord(kDemoSharedDomainId, "ICON", makeKey(KeyKind::Ident32WithArgs, std::to_string(id)),
                    {{"", manyIconsPicture(i, side)}});
        c.putRecord(shop, "ARTICLE", ZDRIdent32::make(id), {{"", articleRecord(i, id)}});
        c.putRecord(shop, "PRICE", ZDRIdent32::make(id), {{"", priceBytes}});
        c.putRecord(shop, "STOCK", ZDRIdent32::make(id), {{"", stockBytes}});
    }
    c.putRecord(shop, "DEPARTMENT", ZDRIdent32::make(kManyIconsDepartmentId), {{"", departmentRecord(count)}});
    c.putRecord(shop, "DEPARTMENT", ZDRIdent32::make(100), {{"", toolsBytes}});
}

}  // namespace demo
