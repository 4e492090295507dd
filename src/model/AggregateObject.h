#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "config/ConfiguredDataObject.h"
#include "foundation/ZDRIdent.h"
#include "foundation/ZDRListeners.h"
#include "model/AggregateListeners.h"
#include "platform/Mutex.h"
#include "model/AsynchronousDatasourceElement.h"
#include "model/ModelRecord.h"
#include "model/Receivers.h"
#include "platform/Object.h"

class AggregateObject;
class ModelServices;

// Where the aggregates' loads go. The application installs, at launch, the loads over its store services
// (overStore: their resource access, one request per call); tests and benchmarks install their own to count
// and answer loads. With none installed every load is refused (false), and the first refusal says so in the
// log. Calls come on the main thread.
class AggregateLoads {
public:
    virtual ~AggregateLoads() = default;
    // One record of the resource (1, 2, 3, 4, 5, 7, 8, 13, 17, 18, 26, 27) with the key; the receiver is
    // the aggregate, of the receiver kind that the resource needs. Document infos (26) and documents (27) are
    // asked for by the key's 32-bit number. False when nothing was sent (no resource access, no load for
    // that resource, or a document key without a number).
    virtual bool load(uint32_t resourceId, const ZDRIdentPtr& key, const std::shared_ptr<Receiver>& receiver) = 0;
    // The bulk loads of articles (1), prices (2) and stocks (3).
    virtual bool loadBulk(uint32_t resourceId, const std::vector<uint32_t>& ids,
                          const std::shared_ptr<Receiver>& receiver) = 0;
    // Reads the department with the id as the stores hold it (a list position's icon is its shop's first
    // department's) off the main thread, and hands it to `then` on a later turn of the main loop: none when the
    // stores hold no such department. False, and `then` is never called, when nothing was asked (no resource
    // access; the default).
    using DepartmentAnswer = std::function<void(std::shared_ptr<const RDepartment>)>;
    virtual bool departmentLater(uint32_t id, DepartmentAnswer then) {
        (void)id;
        (void)then;
        return false;
    }

    // The loads of the store services' resource access, asked at each call (a reset replaces it); held weakly.
    static std::shared_ptr<AggregateLoads> overStore(std::weak_ptr<ModelServices> store);

    static std::shared_ptr<AggregateLoads> shared();
    // Null: none installed (every load refused).
    static void setShared(std::shared_ptr<AggregateLoads> loads);
};

// One lazily loaded record of an aggregate. The first read of an empty slot takes the owner's key for the
// resource when none was set (AggregateObject::slotKey), starts the load with the owner as receiver and
// answers none; the owner stores the record when it arrives. A load that fails leaves the slot "loading", so
// it is not asked for again until reset(), which empties the slot and keeps its key. A slot made with its
// record holds it from the start and never loads. The test-and-start step is under the slot's lock, so reads
// from several threads start one load per empty period.
class AggregateSlot {
public:
    enum Status : int32_t { kNotLoaded = 0, kLoading = 1, kLoaded = 2 };

    AggregateSlot(uint32_t resourceId, AggregateObject* owner) : resourceId_(resourceId), owner_(owner) {}
    explicit AggregateSlot(std::shared_ptr<const ModelRecord> object)
        : object_(std::move(object)), status_(kLoaded) {}

    uint32_t resourceId() const { return resourceId_; }
    // The record, starting the load on the first read of an empty slot.
    std::shared_ptr<const ModelRecord> object();
    // The record without starting anything.
    std::shared_ptr<const ModelRecord> peek() const;
    template <class T>
    std::shared_ptr<const T> objectAs() { return std::static_pointer_cast<const T>(object()); }
    template <class T>
    std::shared_ptr<const T> peekAs() const { return std::static_pointer_cast<const T>(peek()); }
    // A record other than the one held is kept and the slot is loaded; the same record changes nothing.
    void setObject(std::shared_ptr<const ModelRecord> object);
    // Not loaded, no record; the key stays, so the next read asks for the same record again.
    void reset();

    Status status() const;
    void setStatus(Status status);
    ZDRIdentPtr ident() const;
    void setIdent(ZDRIdentPtr ident);
    bool loadBlocking() const;
    void setLoadBlocking(bool blocking);

private:
    // Recursive: a load that answers at once (a test's loads) stores into the slot that started it.
    mutable platform::RecursiveMutex mutex_;
    uint32_t resourceId_ = 0;
    AggregateObject* owner_ = nullptr;  // owns the slot
    ZDRIdentPtr ident_ SC_GUARDED_BY(mutex_);
    std::shared_ptr<const ModelRecord> object_ SC_GUARDED_BY(mutex_);
    Status status_ SC_GUARDED_BY(mutex_) = kNotLoaded;
    bool loadBlocking_ SC_GUARDED_BY(mutex_) = false;
};

// The base of every aggregate: the view-model object that stands for one catalogue object (an article, a
// department, an image, a basket or list position) and joins the records that belong to it. Each record is
// loaded lazily into a slot the first time somebody asks for it; its arrival or failure is told to the
// listeners registered with the aggregate.
//
// Made by the subclasses' make functions, which build the whole object (every listener list included) before
// they call reset() and so before the first load: a fast answer always finds its listeners. Results arrive
// on the engine's store thread and are handed to the main run loop; records are stored, and listeners
// called, on the main thread only. Getters and registration are for the main thread. An aggregate is kept
// alive by the loads it has running.
//
// Every aggregate is a list element: the fetched-results controller and the table screens take it as it is.
// It is also the data object of the configured cells (config::ConfiguredDataObject): the cells read it by key
// path, through its records, which answer key-value reading of their own ("article.name", "price.price").
class AggregateObject : public AsynchronousDatasourceElement, public config::ConfiguredDataObject {
public:
    ~AggregateObject() override;

    const ZDRIdentPtr& ident() const override { return ident_; }

    // Sets up the slots and starts the first loads; nothing in the base. Called once by the make functions.
    virtual void reset() {}
    // The key a slot of the resource loads with when it was given none: the aggregate's own key here; an
    // aggregate whose key is not the record's (a position) answers the record's.
    virtual ZDRIdentPtr slotKey(uint32_t resourceId) const;
    // Asks the stores once more for the record of the resource under slotKey, answering `receiver` (the slot is
    // left as it is); false when nothing was sent (no key, no loads installed).
    bool loadAgain(uint32_t resourceId, const std::shared_ptr<Receiver>& receiver) const;

    // The slot of the resource; with an owner given, a new slot is made and entered when there is none.
    std::shared_ptr<AggregateSlot> instanceVariableWithResourceId(uint32_t resourceId, AggregateObject* owner);
    std::shared_ptr<AggregateSlot> instanceVariableWithResourceId(uint32_t resourceId) const;

    [[nodiscard]] platform::Subscription addArticleListener(const std::shared_ptr<ArticleListener>& l) { return articleListeners_.addListener(l); }
    // By address, for a listener that is going away (its own shared pointer is gone by then): its entries and
    // every other entry whose listener has gone are swept.
    // Entries of the seven listener lists, gone listeners not yet swept included.
    size_t listenerEntryCount() const;
    [[nodiscard]] platform::Subscription addArticleDetailListener(const std::shared_ptr<ArticleDetailListener>& l) { return articleDetailListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addPriceListener(const std::shared_ptr<PriceListener>& l) { return priceListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addStockListener(const std::shared_ptr<StockListener>& l) { return stockListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addIconListener(const std::shared_ptr<IconListener>& l) { return iconListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addImageListener(const std::shared_ptr<ImageListener>& l) { return imageListeners_.addListener(l); }
    [[nodiscard]] platform::Subscription addPackagingListener(const std::shared_ptr<PackagingListener>& l) { return packagingListeners_.addListener(l); }

    // Element side of the asynchronous data source.
    // (compare, compareReverse and isEqualToAggregateObject come from the element: by key.)
    std::optional<std::string> sectionName() const override;
    void setSectionName(std::optional<std::string> name) override;
    bool sectionNameFound() const;
    std::shared_ptr<AsynchronousDatasourceElementDelegate> sectionDelegate() const override { return sectionDelegate_.lock(); }
    void setSectionDelegate(const std::weak_ptr<AsynchronousDatasourceElementDelegate>& d) override { sectionDelegate_ = d; }
    // The cell view kind ("Article", "Department"); the base has none and raises.
    std::string viewClassName() const override;

    int32_t status() const override { return 0; }
    bool isObjectNull() const override { return true; }
    virtual bool updateWith(const AggregateObject&) { return false; }
    virtual bool isLocked() const { return false; }
    static bool invisibleQtyStep();
    std::pair<float, float> size() const { return size_; }
    void setSize(std::pair<float, float> size) { size_ = size; }
    void setSize(platform::CGSize size) override { size_ = {float(size.width), float(size.height)}; }
    // The aggregate's identity for the configured cells: its key's description.
    std::string configuredIdent() const override { return ident_->description(); }
    std::string description() const;

    // For the price rules: the price record at a key path of the aggregate ("price", "price.totalPrice",
    // "price.singlePrice", "price.rebatePrice"); none when there is none. Subclasses with other prices
    // (a position's checkout price) add their keys.
    virtual std::shared_ptr<const RPrice> priceAtKeyPath(std::string_view keyPath);
    // The price record of the aggregate; none in the base.
    virtual std::shared_ptr<const RPrice> priceRecord() { return nullptr; }
    // The quantity of the position the aggregate stands for; none when it stands for no position.
    virtual std::optional<uint32_t> positionNumber() const { return std::nullopt; }

    // Key-value reading. The base answers "ident", "sectionName", "status", "isObjectNull", "isLocked"
    // ("isLockedObj"), and the records by the names of their resources ("article", "articleDetail", "price",
    // "stock", "packaging", "department", "icon", "image"): the record once it has arrived, none before (a
    // record of a class without key-value reading reads as true). So "price.price" reads into the price record,
    // and an image element whose key path is "icon" shows the icon record (an image holder). Reading starts no
    // load, except that "icon" and "image" start what the aggregate's own icon and image getters start lazily
    // (readIcon, readImage). Like the getters, reading is for the main thread: elsewhere only the records in
    // slots (which lock themselves) are answered, and the icon, the image and the cart icon key read as none.
    // Subclasses answer their own keys and hand the rest here.
    platform::Value valueForKey(std::string_view key) const override;

    // A record as a key-value value: none without a record, true for a record that reads no keys.
    static platform::Value recordValue(const std::shared_ptr<const ModelRecord>& record);

protected:
    explicit AggregateObject(ZDRIdentPtr ident);

    // The record of the resource that the aggregate holds, without starting anything: the slot map's.
    virtual std::shared_ptr<const ModelRecord> heldRecord(uint32_t resourceId) const;
    // What "icon" and "image" read (on the main thread only): the held record here; an aggregate whose getter
    // loads it lazily answers through that getter.
    virtual std::shared_ptr<const ModelRecord> readIcon() const;
    virtual std::shared_ptr<const ModelRecord> readImage() const;
    // Whether key-value reading runs on the main thread, where the aggregate's state lives.
    static bool readingMayLoad();

    // Results arrive on the engine's threads and are applied on the main thread, where the aggregate's state
    // lives: at once when they arrive there, else as a task of the main loop that runs while the aggregate
    // exists (`aggregatemain::apply(weak_from_this(), ...)`, model/AggregateMainThread.h).
    // This aggregate as a receiver of the given kind.
    template <class R>
    std::shared_ptr<R> receiverAs() {
        return std::dynamic_pointer_cast<R>(shared_from_this());
    }

    ZDRListeners<ArticleListener> articleListeners_;
    ZDRListeners<ArticleDetailListener> articleDetailListeners_;
    ZDRListeners<PriceListener> priceListeners_;
    ZDRListeners<StockListener> stockListeners_;
    ZDRListeners<IconListener> iconListeners_;
    ZDRListeners<ImageListener> imageListeners_;
    ZDRListeners<PackagingListener> packagingListeners_;

private:
    friend class AggregateSlot;
    // The article aggregates' shared hand-over of answers tells these lists.
    friend class AggregateArticleRecords;
    // Starts the load of a slot; false when nothing was sent.
    bool startLoad(uint32_t resourceId, const ZDRIdentPtr& key);

    ZDRIdentPtr ident_;
    mutable platform::Mutex slotsMutex_;
    std::map<uint32_t, std::weak_ptr<AggregateSlot>> slots_ SC_GUARDED_BY(slotsMutex_);
    std::shared_ptr<SectionNameProtocol> sectionStrategy_;
    std::weak_ptr<AsynchronousDatasourceElementDelegate> sectionDelegate_;
    std::pair<float, float> size_{0.0f, 0.0f};
    std::optional<std::string> sectionName_;
};
