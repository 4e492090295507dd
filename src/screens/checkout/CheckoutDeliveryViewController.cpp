/*
 * Prepares the rows for one of four processor states, ticks a first choice and stores the ticked
 * one in the model on next. The state is read once, in didInitWithModel(), and from then on
 * decides which of the two item lists the table shows. Each list can be restricted by the choice
 * made in the other, so the order in which items and choices are built matters. Items carry the
 * model's own objects; the tick is found by object identity and moves with a tap, while next reads
 * the object back from the ticked row.
 */
#include "screens/checkout/CheckoutDeliveryViewController.h"
#include "foundation/ZDRLocalization.h"
#include "platform/Locale.h"
#include "platform/soap/SoapBaseTypes.h"
#include "screens/checkout/CheckoutCheckMarkTableViewCell.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"

using webservice::types_DeliveryInformation;
using webservice::types_DeliveryMethod;

namespace {
platform::Value objectValue(const std::shared_ptr<platform::Object>& object) { return platform::Value(object); }
}  // namespace

// Compares whole pieces, so an id whose text is only the beginning of another does not match.
// Example: the list "AQ== Ag==" and an id of the single byte 2, whose text is "Ag==": the piece
// from 0 to 4 differs, start becomes 5, no further blank is found, end becomes 9 and the piece
// matches. Without a match start would become 10, past the size of 9, and the loop ends. A missing
// list or id is never a match.
bool CheckoutDeliveryViewController::idListContainsId(const std::optional<std::string>& list,
                                                      const std::optional<webservice::SoapData>& id) {
    if (!list || !id) return false;
    const std::string wanted = platform::soap::base64Encode(*id);
    size_t start = 0;
    while (start <= list->size()) {
        size_t end = list->find(' ', start);
        if (end == std::string::npos) end = list->size();
        if (list->compare(start, end - start, wanted) == 0) return true;
        start = end + 1;
    }
    return false;
}

std::string CheckoutDeliveryViewController::textForDate(platform::Date date) {
    return platform::DateFormatter(platform::DateFormatter::Style::Full, platform::DateFormatter::Style::None,
                                   ZDRLocalization::sharedLocalization().locale())
        .format(date);
}

bool CheckoutDeliveryViewController::isSameDay(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b) {
    if (!a || !b) return false;
    // The texts leave out the time, so 08:00 and 20:00 of one day are equal. A missing date equals
    // nothing, not even another missing one.
    return textForDate(*a) == textForDate(*b);
}

void CheckoutDeliveryViewController::didInitWithModel() {
    auto processor = checkoutProcessor();
    // Without a processor the mode is 0, which takes the default branch and leaves both lists as
    // they are.
    mode_ = processor ? processor->state() : 0;
    switch (mode_) {
        case kStateMethod:
            initializeDeliveryMethodItems(false);
            initializeDeliveryMethod();
            indexPath_ = indexPathOfItem(methodItems_, method_.get());
            break;
        case kStateMethodByDate:
            // The date comes first here, because the method items are restricted by date_ and the
            // method is then picked among them. If no record falls on the model's date, date_
            // stays empty, every method is greyed, nothing is ticked and next does nothing.
            initializeDeliveryInformationItems(false);
            initializeDeliveryInformation(true);
            initializeDeliveryMethodItems(true);
            initializeDeliveryMethod();
            indexPath_ = indexPathOfItem(methodItems_, method_.get());
            break;
        case kStateDate:
        case kStateDateByMethod:
            // The reverse order: method_ has to be known before the date items can be restricted
            // by it and before the first matching date is looked up. The method items are built
            // unrestricted and only serve to find that method, as the table shows the dates.
            initializeDeliveryMethodItems(false);
            initializeDeliveryMethod();
            initializeDeliveryInformationItems(mode_ == kStateDateByMethod);
            initializeDeliveryInformation(false);
            indexPath_ = indexPathOfItem(dateItems_, date_.get());
            break;
        default: break;
    }
    setupMode();
}

void CheckoutDeliveryViewController::initializeDeliveryMethodItems(bool restrict) {
    methodItems_.clear();
    for (const auto& method : model()->deliveryMethods()) {
        // Null entries are skipped, so a row number here need not be the index in the model's
        // list; later steps therefore go through the item's object.
        if (!method) continue;
        // A restricted list with no date to check against greys every method.
        bool canChoose = !restrict || (date_ && idListContainsId(date_->deliveryMethodId(), method->id_()));
        methodItems_.push_back(std::make_shared<CheckoutChooserItem>(method->method_().value_or(""),
                                                                     objectValue(method), canChoose));
    }
}

void CheckoutDeliveryViewController::initializeDeliveryInformationItems(bool restrict) {
    dateItems_.clear();
    for (const auto& record : model()->deliveryInformation()) {
        if (!record) continue;
        bool canChoose = !restrict || (method_ && idListContainsId(record->deliveryMethodId(), method_->id_()));
        // A record without a date gets a blank row; nextButtonAction() refuses to store it.
        std::string name = record->deliveryDate() ? textForDate(*record->deliveryDate()) : std::string();
        dateItems_.push_back(std::make_shared<CheckoutChooserItem>(name, objectValue(record), canChoose));
    }
}

void CheckoutDeliveryViewController::initializeDeliveryMethod() {
    method_.reset();
    auto methodOf = [](const CheckoutChooserItem& item) {
        return std::dynamic_pointer_cast<types_DeliveryMethod>(item.item().isObject() ? item.item().object() : nullptr);
    };
    if (methodItems_.empty()) return;
    // With a single method the remembered id makes no difference: it is taken if it can be chosen,
    // else method_ stays empty.
    if (methodItems_.size() == 1) {
        if (methodItems_.front()->canChoose()) method_ = methodOf(*methodItems_.front());
        return;
    }
    // A remembered method that is greyed or no longer offered is passed over, and the first one
    // that can be chosen takes its place. As selected holds a value here, a method without an id
    // cannot match it.
    if (auto selected = model()->selectedDeliveryMethodId())
        for (const auto& item : methodItems_)
            if (auto method = methodOf(*item); method && item->canChoose() && method->id_() == selected) {
                method_ = method;
                return;
            }
    for (const auto& item : methodItems_)
        if (item->canChoose()) {
            method_ = methodOf(*item);
            return;
        }
}

// Picks the first fitting record: by the model's date, or by the chosen method. The items must be
// built before, since an empty item list ends the search at once. Without a match date_ stays
// empty.
void CheckoutDeliveryViewController::initializeDeliveryInformation(bool byDate) {
    date_.reset();
    if (dateItems_.empty()) return;
    const auto& records = model()->deliveryInformation();
    if (byDate) {
        for (const auto& record : records)
            if (record && isSameDay(record->deliveryDate(), model()->deliveryDate())) {
                date_ = record;
                return;
            }
    } else if (method_) {
        // This is the same test that greys the date items in the restricted state, so the record
        // found there is one that can be chosen.
        for (const auto& record : records)
            if (record && idListContainsId(record->deliveryMethodId(), method_->id_())) {
                date_ = record;
                return;
            }
    }
}

std::optional<platform::NSIndexPath> CheckoutDeliveryViewController::indexPathOfItem(
    const std::vector<std::shared_ptr<CheckoutChooserItem>>& items, const platform::Object* chosen) const {
    // Compares addresses, not contents: two methods with equal names stay distinct, and the items
    // must hold the very objects the choice was taken from.
    if (!chosen) return std::nullopt;
    for (size_t row = 0; row < items.size(); ++row)
        if (items[row]->item().isObject() && items[row]->item().object().get() == chosen)
            return platform::NSIndexPath::indexPathForRow(long(row), 0);
    return std::nullopt;
}

void CheckoutDeliveryViewController::setupMode() {
    // Needs mode_ to be set, as the title depends on it; outside the four states the titles and
    // buttons are left alone.
    if (mode_ < kStateMethod || mode_ > kStateDateByMethod) return;
    setupViewWithTitel(ZDRLocalizedString(asksForMethod() ? "delivery_method" : "delivery_date"), kButtonBack,
                       kButtonNext, kButtonAbort, kButtonNone, 0);
}

CheckoutDataSourceConfiguration CheckoutDeliveryViewController::dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) {
    CheckoutDataSourceConfiguration answer;
    answer.numberOfSectionsInTableView = 1;
    // The counts are filled in before the row is checked, so a path beyond the last row still gets
    // them, only without a cell.
    if (path.section != 0) return answer;
    const auto& items = rows();
    answer.numberOfRowsInSection = int32_t(items.size());
    if (path.row < 0 || size_t(path.row) >= items.size()) return answer;
    const auto& item = items[size_t(path.row)];
    answer.cellConfiguration.cellClass =
        item->canChoose() ? &checkoutCellClass<CheckoutCheckMarkTableViewCell>("CheckoutCheckMarkTableViewCell")
                          : &checkoutCellClass<CheckoutCheckMarkTableViewCellNotSelectable>(
                                "CheckoutCheckMarkTableViewCellNotSelectable");
    answer.cellConfiguration.label = item->name();
    return answer;
}

std::shared_ptr<platform::UITableViewCell> CheckoutDeliveryViewController::cellForRowAtIndexPath(
    platform::UITableView& table, const platform::NSIndexPath& path) {
    auto cell = CheckoutStepViewController::cellForRowAtIndexPath(table, path);
    if (auto mark = std::dynamic_pointer_cast<CheckoutCheckMarkTableViewCell>(cell))
        mark->setAccessoryTypeZDR(indexPath_ && path == *indexPath_ ? 3 : 0);
    return cell;
}

void CheckoutDeliveryViewController::selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) {
    const auto& items = rows();
    if (path.section != 0 || path.row < 0 || size_t(path.row) >= items.size()) return;
    if (!items[size_t(path.row)]->canChoose()) return;  // a greyed choice is not taken
    indexPath_ = path;
    // The mark is drawn only in cellForRowAtIndexPath(), so the rows have to be loaded again to
    // move it from the old row to the new one.
    if (tableView()) tableView()->reloadData();
}

void CheckoutDeliveryViewController::nextButtonAction() {
    if (!indexPath_) return;
    const auto& items = rows();
    if (size_t(indexPath_->row) >= items.size()) return;
    const platform::Value& chosen = items[size_t(indexPath_->row)]->item();
    auto object = chosen.isObject() ? chosen.object() : nullptr;
    if (asksForMethod()) {
        auto method = std::dynamic_pointer_cast<types_DeliveryMethod>(object);
        if (!method || !method->id_()) return;
        // Stored before the processor moves on, because a step of this class reads the remembered
        // method and date from the model when it is set up.
        model()->setSelectedDeliveryMethodId(method->id_());
    } else {
        auto record = std::dynamic_pointer_cast<types_DeliveryInformation>(object);
        if (!record || !record->deliveryDate()) return;
        model()->setDeliveryDate(record->deliveryDate());
    }
    if (auto processor = checkoutProcessor()) processor->nextWithTransitionType(CheckoutProcessor::kForward);
}
