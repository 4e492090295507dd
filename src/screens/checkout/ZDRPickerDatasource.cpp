/*
 * Turns an article's step, order maximum, basket quantity and stock into the rows of a quantity
 * wheel. Texts and colours go from a view row through dataIndex to a quantity; typed texts and
 * quantities go the other way, rounded up to whole steps and then through viewIndex. Row counts
 * and colours are worked out afresh on each call, so the amount and the mode flags must be set
 * before the rows are asked for.
 */
#include "screens/checkout/ZDRPickerDatasource.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "foundation/ZDRLocalization.h"
#include "model/Basket.h"
#include "model/BasketQuantityText.h"
#include "model/ModelServices.h"
#include "model/RUser.h"
#include "platform/ui/UILabel.h"
#include "toolkit/ListShopConfig.h"
#include "toolkit/services/AccountServices.h"
#include "platform/ThreadChecker.h"

using namespace platform;

namespace {
constexpr int64_t kNoLimit = 2147483647;
constexpr int64_t kDefaultLimit = 99;
constexpr int32_t kShopMaximumMarker = 255;

// Rounds up to whole steps: 7 with step 3 gives (7 + 2) / 3 = 3. At zero or below, plain division
// rounds towards zero, which is already up. The step must be above 0, as quantityStep() ensures.
int64_t ceilDiv(int64_t q, int64_t step) { return q <= 0 ? q / step : (q + step - 1) / step; }
}  // namespace

ZDRPickerDatasource::Environment ZDRPickerDatasource::Environment::of(const ScreenServices& services) {
    Environment e;
    // The functions below hold the services weakly, so a data source does not keep them alive;
    // once a service has gone they answer 0, 0 and not logged in.
    std::weak_ptr<ModelServices> store = services.store();
    std::weak_ptr<AccountServices> account = services.account();
    e.basketQuantityForPosition = [store](const Position& position) -> uint32_t {
        auto model = store.lock();
        auto basket = model ? model->basket() : nullptr;
        return basket ? basket->quantityForPosition(position) : 0;
    };
    e.preferredWarehouseIndex = [store]() -> uint32_t {
        auto model = store.lock();
        auto user = model ? model->rUser() : nullptr;
        return user ? uint32_t(std::max(0, user->preferredWarehouseIndex())) : 0;
    };
    e.loggedIn = [account] {
        auto login = account.lock();
        return login && login->loggedIn();
    };
    return e;
}

ZDRPickerDatasource::ZDRPickerDatasource(std::shared_ptr<ZDRSinglePickerDatasourceObject> object, PositionPtr position,
                                         Environment environment)
    : object_(std::move(object)), position_(std::move(position)), environment_(std::move(environment)) {
    saveSamePosition_ = ListShopConfig::getBoolean(config::kScopeShop, "pickerSaveSamePosition");
    invisibleQtyStep_ = ListShopConfig::getBoolean(config::kScopeShop, "invisibleQtyStep");
}

int32_t ZDRPickerDatasource::quantityStep() const {
    SC_ASSERT_MAIN_THREAD();
    int32_t step = object_ ? object_->quantityStep() : 1;
    return step > 0 ? step : 1;
}

uint32_t ZDRPickerDatasource::preferredWarehouseIndex() const {
    SC_ASSERT_MAIN_THREAD();
    return environment_.preferredWarehouseIndex ? environment_.preferredWarehouseIndex() : 0;
}

uint32_t ZDRPickerDatasource::basketQuantity() const {
    return position_ && environment_.basketQuantityForPosition ? environment_.basketQuantityForPosition(*position_) : 0;
}

int64_t ZDRPickerDatasource::rowForQuantity(int64_t quantity) const { return viewIndex(ceilDiv(quantity, quantityStep())); }

int64_t ZDRPickerDatasource::rowForText(const std::string& text) const {
    SC_ASSERT_MAIN_THREAD();
    if (text == ZDRLocalizedString("delete")) return 0;
    int64_t value = std::strtoll(text.c_str(), nullptr, 10);  // not a number: 0
    // 7 with step 3 is data index 3: row 3 in same-position mode, row 2 in add mode. The text 0
    // gives row -1 in add mode and a large number can pass the last row, so the caller has to
    // clamp.
    return viewIndex(ceilDiv(value, quantityStep()));
}

int64_t ZDRPickerDatasource::numberOfRowsForData() const {
    SC_ASSERT_MAIN_THREAD();
    int64_t limit = kDefaultLimit;
    if (auto maximum = maximumPerOrder()) {
        limit = *maximum;
        if (*maximum == kShopMaximumMarker) {
            bool found = false;
            auto config = ListShopConfig::get();
            int32_t configured = config ? config->getInteger(config::kScopeShop, "maxNumberPerArticle", &found) : 0;
            limit = found ? configured : kNoLimit;
        }
        // With a maximum of 20, a step of 3 and 6 in the basket, add mode has 14 / 3 = 4 rows (3
        // to 12). In same-position mode an amount of 6 is given back, so 20 / 3 = 6 data rows
        // reach 18. The default of 99 is not lowered by the basket.
        if (!editListMode_) {
            int64_t inBasket = basketQuantity();
            if (inBasket > 0) {
                limit -= inBasket;
                if (saveSamePosition_) limit += amount();
            }
        }
    }
    // A basket that holds more than the limit makes it negative; the clamp turns that into no
    // rows.
    return std::clamp<int64_t>(limit / quantityStep(), 0, kNoLimit);
}

int64_t ZDRPickerDatasource::numberOfRows() const {
    SC_ASSERT_MAIN_THREAD();
    int64_t data = numberOfRowsForData();
    return saveSamePosition_ && data != kNoLimit ? data + 1 : data;
}

std::string ZDRPickerDatasource::textForDataIndex(int64_t d) const {
    int64_t quantity = d * quantityStep();
    // With the step invisible the wheel counts steps: data index 2 with step 6 reads as 2 instead
    // of 12.
    int64_t shown = invisibleQtyStep_ ? ceilDiv(quantity, quantityStep()) : quantity;
    return piecesText(shown);
}

std::string ZDRPickerDatasource::textForRow(int64_t row) const {
    SC_ASSERT_MAIN_THREAD();
    if (saveSamePosition_ && row == 0) return ZDRLocalizedString("delete");
    return textForDataIndex(dataIndex(row));
}

std::string ZDRPickerDatasource::colorNameForDataIndex(int64_t d) const {
    if (editListMode_) return "textLabelInStock";
    if (ListShopConfig::getBoolean(config::kScopeCatalog, "hidePricesWhenLoggedOut") &&
        !(environment_.loggedIn && environment_.loggedIn()))
        return "textLabelLoggedOut";
    int64_t need = d * quantityStep();
    auto record = stock();
    int64_t stockHere = record ? record->stockAtIndex(preferredWarehouseIndex()) : need;
    // With 10 in stock and 4 in the basket, add mode leaves 6, so a row of 6 is covered and one of
    // 8 is not. In same-position mode the amount is added back, because the row replaces that
    // quantity.
    int64_t available = stockHere - int64_t(basketQuantity()) + (saveSamePosition_ ? amount() : 0);
    // The marker for no value is tested by itself, so it counts as out of stock whatever number it
    // is.
    if (available < need || stockHere == RStock::kNoValue) return "textLabelOutOfStock";
    return "textLabelInStock";
}

std::string ZDRPickerDatasource::colorNameForRow(int64_t row) const {
    SC_ASSERT_MAIN_THREAD();
    if (saveSamePosition_ && row == 0) return "textLabelInStock";
    return colorNameForDataIndex(dataIndex(row));
}

UIColorPtr ZDRPickerDatasource::colorForRow(int64_t row) const {
    SC_ASSERT_MAIN_THREAD();
    return ListShopConfig::getColor(config::kScopeShop, colorNameForRow(row));
}

std::shared_ptr<UIView> ZDRPickerDatasource::viewForRow(int64_t row, std::shared_ptr<UIView> reusing) const {
    SC_ASSERT_MAIN_THREAD();
    auto label = std::dynamic_pointer_cast<UILabel>(reusing);
    if (!label) label = std::make_shared<UILabel>(CGRectMake(0, 0, 200, 44));
    label->setTextAlignment(NSTextAlignment::Center);
    label->setNumberOfLines(1);
    label->setBackgroundColor(ListShopConfig::getColor(config::kScopeShop, "clear"));
    label->setClipsToBounds(true);
    label->setText(textForRow(row));
    label->setTextColor(colorForRow(row));
    return label;
}
