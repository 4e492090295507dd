/*
 * Joins a teaser record with its tile image and puts such aggregates among a department's
 * children. The installed hook decodes the teasers a department keeps and picks the aggregate for
 * each. Asking for the image starts a load when the size arguments call for one and returns what
 * is held at once; the answer comes back through setIcon() or loadIconError(), which tell the icon
 * listeners. The configurator tile and the bundled web address image are separate, smaller pieces.
 */
#include "model/AggregateTeaser.h"
#include "foundation/ZDRFileUtil.h"
#include "model/AggregateUtil.h"
#include "model/RDepartment.h"
#include "model/ResourceIds.h"
#include "platform/Bundle.h"
#include "platform/Exception.h"
#include "platform/Log.h"
#include "model/AggregateMainThread.h"

namespace {
RTeaserPtr checkedTeaser(RTeaserPtr teaser) {
    if (!teaser) throw platform::Exception(platform::kInvalidArgumentException, "A teaser aggregate needs a teaser.");
    return teaser;
}
}  // namespace

// --- AggregateTeaser

AggregateTeaser::AggregateTeaser(RTeaserPtr teaser)
    : AggregateObject(RTeaserFactory::identForTeaser(teaser.get())),
      teaser_(checkedTeaser(std::move(teaser))),
      image_(std::make_shared<const RImage>(ZDRData())) {}

std::shared_ptr<AggregateTeaser> AggregateTeaser::make(RTeaserPtr teaser) {
    auto aggregate = std::make_shared<AggregateTeaser>(std::move(teaser));
    aggregate->reset();
    return aggregate;
}

std::shared_ptr<AggregateTeaser> AggregateTeaser::aggregateTeaser(const RTeaserPtr& teaser) {
    if (auto department = std::dynamic_pointer_cast<const RDepartmentTeaser>(teaser))
        return AggregateDepartmentTeaser::make(department);
    return make(teaser);
}

RecordPtr<RImage> AggregateTeaser::iconWithArgs(const std::optional<ZDRIdentArgs>& args) {
    // The arguments are remembered before the load starts, so asking again with the same ones
    // starts no second load. At a screen scale of 2, image() asks for x 270 and y 160, and the
    // next image() call only returns what is held.
    if (!iconArgs_ || !args || *args != *iconArgs_) {
        auto [width, height] = size();
        iconArgs_ = args ? *args : AggregateUtil::dictionaryForWidth(width, height);
        AggregateLoads::shared()->load(kResourceIcon, ZDRIdent32WithArgs::make(teaser_->imageId(), *iconArgs_),
                                       receiverAs<IconReceiver>());
    }
    // Until setIcon() replaces it, this may be the empty record or a picture of an earlier size.
    return image_;
}

RecordPtr<RImage> AggregateTeaser::image() {
    return iconWithArgs(AggregateUtil::dictionaryForWidth(kImageWidth, kImageHeight));
}

int32_t AggregateTeaser::status() const { return teaser_->imageId() != 0 ? 2 : 1; }

bool AggregateTeaser::isObjectNull() const {
    // Asking starts the tile's load, as a cell that asks whether there is anything to show expects.
    auto held = const_cast<AggregateTeaser*>(this)->image();
    // The bytes are tested before the picture, so an empty record is never asked to produce one.
    // Bytes that yield no picture count as null too.
    return !held || held->bytes().empty() || !held->image();
}

void AggregateTeaser::setIcon(const RecordPtr<RImage>& icon, uint32_t, bool) {
    // The lambda holds a bare this, so the weak pointer goes along to tie the work to the
    // aggregate's lifetime. The icon is captured by value and outlives this call.
    aggregatemain::apply(weak_from_this(), [this, icon] {
        // An answer without a record keeps the earlier image and tells no listener.
        if (!icon) return;
        // Stored before the listeners are told, so one that reads the aggregate sees the new
        // image.
        image_ = icon;
        iconListeners_.notifyListeners([&](IconListener& l) { l.updatedIcon(icon, *this); });
    });
}

void AggregateTeaser::loadIconError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        iconListeners_.notifyListeners([&](IconListener& l) { l.loadIconError(error, *this); });
    });
}

// --- AggregateDepartmentTeaser

AggregateDepartmentTeaser::AggregateDepartmentTeaser(std::shared_ptr<const RDepartmentTeaser> teaser)
    : AggregateTeaser(teaser) {}

std::shared_ptr<AggregateDepartmentTeaser> AggregateDepartmentTeaser::make(std::shared_ptr<const RDepartmentTeaser> teaser) {
    // The check throws on null, so the id comes from a real teaser. It is read here because the
    // next line moves the pointer away.
    uint32_t departmentId = checkedTeaser(teaser) ? teaser->departmentId() : 0;
    auto aggregate = std::make_shared<AggregateDepartmentTeaser>(std::move(teaser));
    aggregate->aggregateDepartment_ = AggregateDepartment::makeWithDepartmentId(departmentId);
    aggregate->reset();
    return aggregate;
}

// --- AggregateConfigurator

std::shared_ptr<AggregateConfigurator> AggregateConfigurator::make(const AggregateDepartment& department) {
    auto aggregate = std::make_shared<AggregateConfigurator>(department.ident());
    std::static_pointer_cast<AggregateObject>(aggregate)->reset();
    return aggregate;
}

std::optional<std::string> AggregateConfigurator::name() {
    auto record = department();
    if (!record) return std::nullopt;
    return record->name();
}

// --- RURLImage

namespace {
// No bundle, no such resource or no file content all end in empty data, so the record can still be
// made.
ZDRData urlImageBytes() {
    auto bundle = platform::Bundle::main();
    auto path = bundle ? bundle->pathForResource(RURLImage::kImageName, "png") : std::nullopt;
    if (!path) return ZDRData();
    return ZDRFileUtil::readFileAtPath(*path).value_or(ZDRData());
}
}  // namespace

RURLImage::RURLImage() : RImage(urlImageBytes()) {}

// --- the department's teasers

void installTeaserAggregates() {
    AggregateDepartment::setTeaserAggregates([](const RDepartment& department) {
        AggregateDepartment::Children children;
        if (department.teaserCount() == 0) return children;
        try {
            for (auto& teaser : RTeaserFactory::teasersFromData(department.teaserCount(), department.teaserBytes()))
                if (teaser) children.push_back(AggregateTeaser::aggregateTeaser(teaser));
        } catch (const std::exception& e) {
            SC_LOG_ERR(std::string("The teasers of a department are broken and are left out: ") + e.what());
            // All or nothing: if the third of three teasers throws, the two already added are
            // dropped as well. The exception stops here, so the caller still gets a list.
            children.clear();
        }
        return children;
    });
}

// --- key-value reading

std::shared_ptr<const ModelRecord> AggregateTeaser::heldRecord(uint32_t resourceId) const {
    // Both resource ids give the same record, and unlike readIcon() this starts no load.
    if (resourceId == kResourceIcon || resourceId == kResourceImage) return image_;
    return AggregateObject::heldRecord(resourceId);
}

std::shared_ptr<const ModelRecord> AggregateTeaser::readIcon() const {
    return const_cast<AggregateTeaser*>(this)->image();
}

platform::Value AggregateTeaser::valueForKey(std::string_view key) const {
    if (key == "name") return teaser_ ? platform::Value(teaser_->name()) : platform::Value();
    // The value takes a non-const object, hence the cast; the record is still shared as const
    // elsewhere, so readers must not change it. After setTeaser() with null the value is empty.
    if (key == "teaser")
        return teaser_ ? platform::Value(std::static_pointer_cast<platform::Object>(std::const_pointer_cast<RTeaser>(teaser_)))
                       : platform::Value();
    return AggregateObject::valueForKey(key);
}
