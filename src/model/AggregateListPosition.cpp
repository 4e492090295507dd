/*
 * Presents a list of articles as one position, with an aggregate for each article in it. Changes
 * in those members arrive through the listener methods and are passed on to the position
 * listeners. Price comes from the first member and the description from the members' names,
 * whereas the icon is that of a department of the current shop, fetched in two steps: the
 * department, then its icon. The members are gathered once in make(), so articles added to the
 * list position later are not picked up here.
 */
#include "model/AggregateListPosition.h"
#include <map>
#include "model/AggregateServices.h"
#include "model/AggregateUtil.h"
#include "model/BasketQuantities.h"
#include "model/RArticle.h"
#include "model/RDepartment.h"
#include "model/RShop.h"
#include "model/ResourceAccess.h"
#include "model/ResourceIds.h"
#include "platform/Exception.h"
#include "model/AggregateMainThread.h"

namespace {
// Runs while the base class is being initialised, so a null position throws before an aggregate
// exists and the rest of the code can use the position unchecked.
std::shared_ptr<ListPosition> checkedListPosition(std::shared_ptr<ListPosition> position) {
    if (!position)
        throw platform::Exception(platform::kInvalidArgumentException, "A list position aggregate needs a position.");
    return position;
}
}  // namespace

AggregateListPosition::AggregateListPosition(std::shared_ptr<ListPosition> position)
    : AggregatePosition(checkedListPosition(std::move(position))) {}

// The members are attached here and not in the constructor, because addListenersToAggregate needs
// shared_from_this(), which works only once a shared_ptr owns the aggregate. Entries of the list
// that are not article positions are passed over and get no member.
std::shared_ptr<AggregateListPosition> AggregateListPosition::make(std::shared_ptr<ListPosition> position) {
    auto aggregate = std::make_shared<AggregateListPosition>(std::move(position));
    for (const auto& member : *aggregate->listPosition()->positions()) {
        auto article = std::dynamic_pointer_cast<ArticlePosition>(member);
        if (!article) continue;
        auto memberAggregate = AggregateArticlePosition::make(article);
        aggregate->addListenersToAggregate(*memberAggregate);
        aggregate->members_.push_back(std::move(memberAggregate));
    }
    aggregate->reset();
    return aggregate;
}

AggregateListPosition::~AggregateListPosition() = default;

std::shared_ptr<ListPosition> AggregateListPosition::listPosition() const {
    return std::static_pointer_cast<ListPosition>(position());
}

void AggregateListPosition::addListenersToAggregate(AggregateArticlePosition& member) {
    auto self = std::static_pointer_cast<AggregateListPosition>(shared_from_this());
    memberSubscriptions_.push_back(member.addArticleListener(self));
    memberSubscriptions_.push_back(member.addPriceListener(self));
    memberSubscriptions_.push_back(member.addStockListener(self));
    memberSubscriptions_.push_back(member.addIconListener(self));
    memberSubscriptions_.push_back(member.addPackagingListener(self));
}

uint32_t AggregateListPosition::quantityInBasket() const {
    auto basket = BasketQuantities::current();
    return basket ? basket->quantityForIdent(*ident()) : 0;
}

// The first member's price stands for the list; it is not a sum. An empty list has none.
RecordPtr<RPrice> AggregateListPosition::price() { return members_.empty() ? nullptr : members_.front()->price(); }

RecordPtr<RImage> AggregateListPosition::image() { return iconWithArgs(iconArgs_); }

RecordPtr<RImage> AggregateListPosition::iconWithArgs(const ZDRIdentArgs& args) {
    return iconWithArgs(std::optional<ZDRIdentArgs>(args));
}

// Returns the icon held now, which may be null or still the one for earlier arguments, and asks
// for a new one only when the arguments change. After a call without arguments has fixed them from
// size(), a further call without arguments, or with equal ones, returns at once; a call with a
// different size replaces them and asks again.
RecordPtr<RImage> AggregateListPosition::iconWithArgs(const std::optional<ZDRIdentArgs>& args) {
    if (iconArgs_ && (!args || *args == *iconArgs_)) return icon_;
    auto [width, height] = size();
    iconArgs_ = args ? *args : AggregateUtil::dictionaryForWidth(width, height);
    auto shop = aggregates::currentShop();
    // The icon comes from the department at index 1, so a shop with fewer than two departments has
    // none to offer.
    if (!shop || shop->departments().size() < 2) return icon_;
    // The department is read off the main thread; its icon is asked for with the arguments held when it comes.
    std::weak_ptr<AggregateListPosition> weak = std::static_pointer_cast<AggregateListPosition>(shared_from_this());
    // The callback holds the aggregate weakly, so waiting for the department does not keep it
    // alive. If the arguments change in the meantime, the icon is requested with the newer ones,
    // since they are read only when the department arrives.
    AggregateLoads::shared()->departmentLater(shop->departments()[1], [weak](std::shared_ptr<const RDepartment> department) {
        auto self = weak.lock();
        if (!self || !department || !department->iconId() || !self->iconArgs_) return;
        AggregateLoads::shared()->load(kResourceIcon, ZDRIdent32WithArgs::make(*department->iconId(), *self->iconArgs_),
                                       self->receiverAs<IconReceiver>());
    });
    return icon_;
}

// Counts equal names and joins them in the map's sorted order, giving a number only for names that
// occur more than once. Members named Milk, Bread and Milk give "Bread, Milk (2)". Members whose
// name is missing or empty are left out, so the text is empty while no names are there.
std::string AggregateListPosition::cellDescription() const {
    std::map<std::string, int> counts;
    for (const auto& member : members_)
        if (auto name = member->name(); name && !name->empty()) ++counts[*name];
    std::string text;
    for (const auto& [name, count] : counts) {
        if (!text.empty()) text += ", ";
        text += count == 1 ? name : name + " (" + std::to_string(count) + ")";
    }
    return text;
}

// Makes a separate aggregate over the same list position, with members and subscriptions of its
// own.
std::shared_ptr<AggregatePosition> AggregateListPosition::aggregatePosition() const { return make(listPosition()); }

// Icon and image are the same record here, so both resource ids answer with the icon held, and
// neither starts a load.
std::shared_ptr<const ModelRecord> AggregateListPosition::heldRecord(uint32_t resourceId) const {
    if (resourceId == kResourceIcon || resourceId == kResourceImage) return icon_;
    return AggregatePosition::heldRecord(resourceId);
}

platform::Value AggregateListPosition::valueForKey(std::string_view key) const {
    if (key == "cellDescription" || key == "name") return cellDescription();
    if (key == "quantityInBasket" || key == "basketQuantity") return quantityInBasket();
    if (key == "number") return position()->number();
    // Read through the first member's own key-value reading, so the value has the form that an
    // article position gives it.
    if (key == "price") return members_.empty() ? platform::Value() : members_.front()->valueForKey("price");
    return AggregatePosition::valueForKey(key);
}

std::shared_ptr<Position> AggregateListPosition::positionWithNumber(uint32_t number) const {
    return position()->positionWithNumber(number);
}

// Listeners are handed the member that changed, not this list, so they can tell which article the
// update is about.
void AggregateListPosition::tellPositionListeners(AggregateObject& member) {
    positionListeners_.notifyListeners([&](AggregatePositionListener& l) { l.updatedPosition(member); });
}

void AggregateListPosition::updatedArticle(const RecordPtr<RArticle>&, AggregateObject& member) { tellPositionListeners(member); }
void AggregateListPosition::updatedPrice(const RecordPtr<RPrice>&, AggregateObject& member) { tellPositionListeners(member); }
void AggregateListPosition::updatedStock(const RecordPtr<RStock>&, AggregateObject& member) { tellPositionListeners(member); }
void AggregateListPosition::updatedIcon(const RecordPtr<RImage>&, AggregateObject& member) { tellPositionListeners(member); }
void AggregateListPosition::updatedPackaging(const RecordPtr<RPackaging>&, AggregateObject& member) {
    tellPositionListeners(member);
}

// Receives the icon asked for in iconWithArgs. It is stored before the listeners are told, so one
// that reads the icon while being told gets the new one; a null icon leaves the held one in place.
void AggregateListPosition::setIcon(const RecordPtr<RImage>& icon, uint32_t, bool) {
    aggregatemain::apply(weak_from_this(), [this, icon] {
        if (!icon) return;
        icon_ = icon;
        iconListeners_.notifyListeners([&](IconListener& l) { l.updatedIcon(icon, *this); });
    });
}

void AggregateListPosition::loadIconError(const platform::ErrorPtr& error, uint32_t) {
    aggregatemain::apply(weak_from_this(), [this, error] {
        iconListeners_.notifyListeners([&](IconListener& l) { l.loadIconError(error, *this); });
    });
}
