#include "model/RecordClasses.h"
#include <map>
#include "engine/storage/ZDRDomainRepair.h"
#include "platform/Mutex.h"
#include "engine/storage/ZDRStorage.h"
#include "foundation/ZDRInMemoryBuffer.h"
#include "model/RDocumentCheck.h"
#include "model/RecordTypes.h"
#include "model/StringRecord.h"
#include "platform/Exception.h"

namespace {

// A zoom tile is kept as the bytes the image server sent, undecoded, so its reader takes anything; a tile cut
// short on the disk (or a page of text stored in its place) would be drawn as a grey or half picture for as long
// as it is kept. The picture record's reader refuses bytes that are no whole PNG or JPEG, and so the store sets
// such a tile aside and fetches it again.
std::optional<std::string> storedTileDamageOfRecordClasses(const ZDRData& record) {
    try {
        ZDRInMemoryBuffer reader(record);
        RImage picture(reader);
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// A tiled picture's properties document is read leniently (a missing attribute is 0), so a record cut to its
// length alone, bytes of garbage or a web page the image server answered with all read as a picture of no size or
// no tiles. Kept, such a record refused the zoom on every visit and was never fetched again; as damage the store
// sets it aside and fetches it again.
std::optional<std::string> storedTiledImagePropertiesDamage(const ZDRData& record) {
    try {
        ZDRInMemoryBuffer reader(record);
        RTiledImageProperties properties(reader);
        if (properties.width() == 0 || properties.height() == 0)
            return std::string("a properties document without the picture's size");
        if (properties.tileSize() == 0) return std::string("a properties document without a tile size");
    } catch (const std::exception& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

struct ClassEntry {
    ZDRValueClassPtr clazz;
    std::shared_ptr<const ZDRSearchIndexer> indexer;
};

std::map<std::string, ClassEntry> defaultClasses() {
    std::map<std::string, ClassEntry> m;
    auto add = [&m]<class T>(const char* name, std::shared_ptr<const ZDRSearchIndexer> idx = nullptr) {
        m[name] = ClassEntry{ZDRValueClass::of<T>(name), std::move(idx)};
    };
    add.operator()<RShopConfigurations>("RShopConfigurations");
    add.operator()<RShop>("RShop");
    add.operator()<RArticle>("RArticle", std::make_shared<const RArticleSearchIndexer>());
    add.operator()<RPrice>("RPrice");
    // The common start of the stock record: its delivery state, every figure unlimited.
    add.operator()<RStockFull>("RStockFull");
    add.operator()<RDepartment>("RDepartment", std::make_shared<const RDepartmentSearchIndexer>());
    add.operator()<RPackaging>("RPackaging");
    add.operator()<RArticleDetail>("RArticleDetail");
    add.operator()<RImage>("RImage");
    add.operator()<RDocument>("RDocument");
    ZDRDomainRepair::setStoredRecordCheck("RDocument", storedDocumentDamage);
    add.operator()<RInformation>("RInformation");
    add.operator()<RDocumentInfo>("RDocumentInfo");
    add.operator()<RSupplier>("RSupplier");
    add.operator()<RUser>("RUser");
    // Positions are a class cluster: the kind byte chooses the class (Position::fromReader).
    m["Position"] = ClassEntry{std::make_shared<const ZDRValueClass>(
                                   "Position", [](ZDRReader& r) -> std::shared_ptr<ZDRSerializable> { return Position::fromReader(r); }),
                               nullptr};
    add.operator()<ShoppingList>("ShoppingList");
    add.operator()<Order>("Order");
    add.operator()<RAddress>("RAddress");
    // A payment method record starts with its kind: a plain method or a stored credit card.
    m["RPaymentMethod"] = ClassEntry{std::make_shared<const ZDRValueClass>(
                                         "RPaymentMethod",
                                         [](ZDRReader& reader) -> std::shared_ptr<ZDRSerializable> {
                                             auto method = RPaymentMethod::paymentMethodWithReader(reader);
                                             if (!method) throw ZDRReaderException("Unknown payment method kind.");
                                             return method;
                                         }),
                                     nullptr};
    add.operator()<RDepartmentDetail>("RDepartmentDetail");
    add.operator()<RPhysicalStore>("RPhysicalStore");
    add.operator()<RTiledImage>("RTiledImage");
    ZDRDomainRepair::setStoredRecordCheck("RTiledImage", storedTileDamageOfRecordClasses);
    add.operator()<RTiledImageProperties>("RTiledImageProperties");
    ZDRDomainRepair::setStoredRecordCheck("RTiledImageProperties", storedTiledImagePropertiesDamage);
    add.operator()<RIdList>("RIdList");
    add.operator()<RConfigurationProfile>("RConfigurationProfile");
    add.operator()<RConfigurationArticleGroup>("RConfigurationArticleGroup");
    m["RFavoriteArticle"] = ClassEntry{std::make_shared<const ZDRValueClass>(
                                           "RFavoriteArticle",
                                           [](ZDRReader& r) -> std::shared_ptr<ZDRSerializable> { return Position::fromReader(r); }),
                                       nullptr};
    add.operator()<RRemoteArticleSearchResult>("RRemoteArticleSearchResult");
    add.operator()<User>("User");
    add.operator()<StringRecord>("NSString");
    m["NSData"] = ClassEntry{ZDRValueClass::data(), nullptr};
    return m;
}

platform::Mutex& classesMutex() {
    static platform::Mutex m;
    return m;
}

std::map<std::string, ClassEntry>& classEntries() {
    static std::map<std::string, ClassEntry> m = defaultClasses();
    return m;
}

}  // namespace

ZDRValueClassPtr RecordClasses::valueClass(const std::string& name) {
    platform::MutexLock lock(classesMutex());
    auto it = classEntries().find(name);
    if (it == classEntries().end())
        throw platform::Exception(platform::kInvalidArgumentException, "No record class named " + name);
    return it->second.clazz;
}

std::shared_ptr<const ZDRSearchIndexer> RecordClasses::searchIndexer(const std::string& name) {
    platform::MutexLock lock(classesMutex());
    auto it = classEntries().find(name);
    return it == classEntries().end() ? nullptr : it->second.indexer;
}

void RecordClasses::registerClass(ZDRValueClassPtr clazz, std::shared_ptr<const ZDRSearchIndexer> indexer) {
    if (!clazz) throw platform::Exception(platform::kInvalidArgumentException, "registerClass: no class");
    platform::MutexLock lock(classesMutex());
    auto& entry = classEntries()[clazz->name()];
    if (indexer) entry.indexer = std::move(indexer);
    entry.clazz = std::move(clazz);
}

void RecordClasses::resetToDefaults() {
    platform::MutexLock lock(classesMutex());
    classEntries() = defaultClasses();
}
