#include "model/AggregateUtil.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <climits>
#include "config/ZDRShopConfig.h"
#include "foundation/ZDRDevice.h"
#include "foundation/ZDRLocalization.h"
#include "model/AggregateArticle.h"
#include "model/AggregateObject.h"
#include "model/AggregateServices.h"
#include "model/RPrice.h"
#include "model/RShop.h"
#include "model/RecordContext.h"
#include "model/User.h"
#include "platform/Locale.h"
#include "platform/Log.h"
#include "platform/Mutex.h"

using aggregates::currentShop;
using aggregates::localUser;
using aggregates::shopConfig;

namespace {

bool configBoolean(int scope, const char* name) {
    auto config = shopConfig();
    return config ? config->getBoolean(scope, name) : false;
}

uint32_t currencyIndex() {
    auto user = localUser();
    return user ? user->currencyIndex() : 0;
}

int32_t accountType() {
    auto user = localUser();
    return user ? user->accountType() : 0;
}

// The values kept for the life of the process, as long as no other shop configuration was loaded: a shop chosen
// later, or the profile's configuration replacing the fallback read at launch, has its own settings.
struct Kept {
    platform::Mutex mutex;
    std::optional<bool> invisibleQtyStep SC_GUARDED_BY(mutex);
    std::optional<ZDRIdentArgs> defaultIconArgs SC_GUARDED_BY(mutex);
    uint64_t configurationLoads SC_GUARDED_BY(mutex) = 0;

    // Forgets what an earlier configuration gave; `loads` is the count read before the entries were.
    void followConfiguration(uint64_t loads) SC_REQUIRES(mutex) {
        if (loads == configurationLoads) return;
        invisibleQtyStep.reset();
        defaultIconArgs.reset();
        configurationLoads = loads;
    }
};
Kept& keptValues() {
    static Kept k;
    return k;
}

// A shared formatter of the shop's locale (made again when the locale changes); one thread at a time uses it.
struct Formatter {
    platform::Mutex mutex;
    std::string locale SC_GUARDED_BY(mutex);
    std::unique_ptr<platform::NumberFormatter> formatter SC_GUARDED_BY(mutex);

    // A number formatted in `style` with exactly `digits` fraction digits.
    std::string format(platform::NumberFormatter::Style style, int digits, const Decimal& number) {
        platform::Locale shopLocale = aggregates::locale();
        platform::MutexLock lock(mutex);
        if (!formatter || locale != shopLocale.identifier()) {
            formatter = std::make_unique<platform::NumberFormatter>(style, shopLocale);
            formatter->setMinimumFractionDigits(digits);
            formatter->setMaximumFractionDigits(digits);
            locale = shopLocale.identifier();
        }
        return number.format(*formatter);
    }
};
// Money: decimal style, exactly two fraction digits.
Formatter& sharedFormatter() {
    static Formatter f;
    return f;
}
// Percentages: percent style, one fraction digit.
Formatter& percentFormatter() {
    static Formatter f;
    return f;
}
// Exchange rates below 0.1: four fraction digits.
Formatter& smallRateFormatter() {
    static Formatter f;
    return f;
}

float configFloat(const char* name, bool* found) {
    auto config = shopConfig();
    if (!config) {
        *found = false;
        return 0.0f;
    }
    return config->getFloat(config::kScopeShop, name, found);
}

}  // namespace

std::shared_ptr<const RPrice> AggregateUtil::priceWithQuantity(uint32_t, const std::shared_ptr<const RPrice>& price) {
    std::shared_ptr<const RPrice> record = price;
    size_t index = RecordContext::warehouseChoice().preferredWarehouseIndex;
    // Records nest a bounded depth; the bound here only guards against a cycle made in memory.
    for (int depth = 0; record && record->isWarehouse(); ++depth) {
        if (depth > kMaxRecordNesting) return nullptr;
        record = record->warehousePriceAtIndex(index);
    }
    return record;
}

uint32_t AggregateUtil::basePrice(const RPrice& price, bool old) {
    return old && price.oldPrice() != 0 ? price.oldPrice() : price.price();
}

namespace {
// The unit price for a quantity through the price chain, with the VAT vatPrice adds or without any.
DecimalFraction aggregateUtilUnitPrice(const RPrice* price, uint64_t quantity, bool old, bool addVat);
}  // namespace

DecimalFraction AggregateUtil::exactPriceForQuantity(const RPrice* price, uint64_t quantity, bool old) {
    return aggregateUtilUnitPrice(price, quantity, old, true);
}

Decimal AggregateUtil::billedTotalPrice(const RPrice* price, uint64_t quantity) {
    return roundedAmount(aggregateUtilUnitPrice(price, quantity, false, false) * int64_t(std::min<uint64_t>(quantity, INT64_MAX)));
}

Decimal AggregateUtil::roundedAmount(const DecimalFraction& amount) {
    const Decimal four = amount.rounded();
    const Decimal cents = amount.rounded(2);
    if (four.isNaN() || cents.isNaN() || four.rounded(2) == cents) return four;
    // Rounded onto the half cent the exact amount stays short of: one unit of the fourth place back toward it.
    const Decimal unit = Decimal::fromUnits(1, Decimal::kOne);
    return four.rounded(2) > cents ? four - unit : four + unit;
}

namespace {
DecimalFraction aggregateUtilUnitPrice(const RPrice* price, uint64_t quantity, bool old, bool addVat) {
    if (!price) return DecimalFraction(0);
    // The record of the user's warehouse first, then its scale: a warehouse price whose entry is a scale price
    // takes the scale steps of that entry (the warehouse record itself has none of its own).
    std::shared_ptr<const RPrice> holder(std::shared_ptr<const RPrice>(), price);  // not owning
    auto resolved = AggregateUtil::priceWithQuantity(uint32_t(std::min<uint64_t>(quantity, UINT32_MAX)), holder);
    if (!resolved) return AggregateUtil::dividedPrice(0, 0);
    // A price of a kind this version cannot read holds no amount (its body was left unread): it is missing,
    // never an article for 0.00 in a row or the basket's total.
    if (resolved->priceType() > RPrice::kWarehouse) return DecimalFraction::notANumber();
    uint32_t base = AggregateUtil::basePrice(*resolved, old);
    if (resolved->isScale()) {
        for (const auto& step : resolved->scalePrices()) {
            if (step.limit() > quantity) break;
            base = step.price();
        }
    }
    return AggregateUtil::dividedPrice(base, addVat ? resolved->vat() : uint8_t(0));
}
}  // namespace

Decimal AggregateUtil::priceForQuantity(const RPrice* price, uint64_t quantity, bool old) {
    return roundedAmount(exactPriceForQuantity(price, quantity, old));
}

Decimal AggregateUtil::totalPrice(const RPrice* price, uint64_t quantity, bool old) {
    return roundedAmount(exactPriceForQuantity(price, quantity, old) * int64_t(std::min<uint64_t>(quantity, INT64_MAX)));
}

DecimalFraction AggregateUtil::dividedPrice(uint32_t price, uint8_t vat) {
    auto divided = dividedPrice(vatPrice(DecimalFraction(int64_t(price)), vat));
    if (!divided) return DecimalFraction::notANumber();
    DecimalFraction exchanged = exchangedPrice(*divided);
    return exchanged.rounded().isNaN() ? DecimalFraction::notANumber() : exchanged;
}

DecimalFraction AggregateUtil::vatPrice(const DecimalFraction& price, uint8_t vat) {
    int32_t type = accountType();
    if (type == 0 && !configBoolean(config::kScopeCatalog, "showPrivateAccountVat")) return price;
    if (type == 1 && !configBoolean(config::kScopeCatalog, "showCompanyAccountVat")) return price;
    if (configBoolean(config::kScopeCatalog, "isPriceInclusiveVat")) return price;
    return price.timesRatio(int64_t(vat) + 1000, 1000);
}

std::optional<DecimalFraction> AggregateUtil::dividedPrice(const DecimalFraction& price) {
    bool found = false;
    return dividedPrice(price, configFloat("priceDivisor", &found));
}

namespace {

// `price` divided by the float's shortest decimal text, exactly: that text is a whole number of digits times
// a power of ten, and the power is applied in steps a 64-bit factor holds, so a divisor of any length or
// smallness (1.2345678e-12 is 12345678 × 10^-19) divides as written.
DecimalFraction dividedByFloatWritten(const DecimalFraction& price, float divisor) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, divisor, std::chars_format::scientific);
    if (result.ec != std::errc()) return DecimalFraction::notANumber();
    std::string_view text(buffer, size_t(result.ptr - buffer));  // "-1.2345678e-12"
    size_t e = text.find('e');
    if (e == std::string_view::npos) return DecimalFraction::notANumber();
    int64_t digits = 0;
    int count = 0;
    for (char c : text.substr(0, e)) {
        if (c < '0' || c > '9') continue;
        digits = digits * 10 + (c - '0');
        ++count;
    }
    int exponent = 0;
    std::string_view power = text.substr(e + 1);
    if (!power.empty() && power.front() == '+') power.remove_prefix(1);
    std::from_chars(power.data(), power.data() + power.size(), exponent);
    if (digits == 0) return DecimalFraction::notANumber();
    if (text.front() == '-') digits = -digits;
    int shift = exponent - (count - 1);  // divisor = digits × 10^shift
    DecimalFraction quotient = price.timesRatio(1, digits);
    while (shift != 0 && !quotient.isNaN()) {
        int step = std::min(std::abs(shift), 18);
        int64_t factor = 1;
        for (int i = 0; i < step; ++i) factor *= 10;
        quotient = shift < 0 ? quotient.timesRatio(factor, 1) : quotient.timesRatio(1, factor);
        shift += shift < 0 ? step : -step;
    }
    return quotient;
}

}  // namespace

namespace {

// A divisor that puts prices beyond what an amount holds leaves them missing on every screen: named in the log once
// per divisor, so a shop's configuration that does so can be found, without a line for every price drawn.
void nameDivisorBeyondAmounts(float divisor) {
    static std::atomic<uint32_t> named{0};
    uint32_t bits = std::bit_cast<uint32_t>(divisor);
    if (named.exchange(bits) == bits) return;
    char text[32];
    auto written = std::to_chars(text, text + sizeof text, divisor);
    SC_LOG_WNG("the shop's \"priceDivisor\" " + std::string(text, written.ptr) +
               " puts prices beyond what an amount holds; such prices are shown as missing");
}

}  // namespace

std::optional<DecimalFraction> AggregateUtil::dividedPrice(const DecimalFraction& price, float divisor) {
    if (price.isNaN() || !std::isfinite(divisor)) return std::nullopt;
    if (divisor == 0.0f) return price;
    DecimalFraction quotient = dividedByFloatWritten(price, divisor);
    // Beyond what an amount holds the price is missing, never shown as "NaN" nor billed.
    if (quotient.rounded().isNaN()) {
        nameDivisorBeyondAmounts(divisor);
        return std::nullopt;
    }
    return quotient;
}

DecimalFraction AggregateUtil::exchangedPrice(const DecimalFraction& price) {
    auto shop = currentShop();
    if (!shop || !shop->currencies()) return price;
    const auto& currencies = *shop->currencies();
    uint32_t index = currencyIndex();
    if (index >= currencies.size()) return price;
    if (!currencies[index].convertsPrices()) return price;
    float rate = currencies[index].exchangeRate();
    auto ratio = Decimal::ratioOfFloat(rate);
    return ratio ? price.dividedByRatio(*ratio) : price / DecimalFraction::of(Decimal::fromFloat(rate));
}

Decimal AggregateUtil::shownAmount(const Decimal& amount) { return amount.rounded(2); }

std::string AggregateUtil::formattedAmount(const Decimal& amount) {
    if (amount.isNaN()) return {};
    return sharedFormatter().format(platform::NumberFormatter::Style::Decimal, 2, shownAmount(amount));
}

std::string AggregateUtil::formattedMoney(const std::string& currency, const Decimal& amount) {
    if (amount.isNaN()) return {};
    std::string number = formattedAmount(amount);
    return currency.empty() ? number : currency + " " + number;
}

std::string AggregateUtil::formattedPercent(int64_t perMille) {
    return percentFormatter().format(platform::NumberFormatter::Style::Percent, 1,
                                     Decimal::fromUnits(perMille, 1000));
}

std::string AggregateUtil::formattedExchangeRate(float rate) {
    Decimal value = Decimal::fromFloat(rate);
    if (value.isNaN()) return {};
    if (double(rate) >= 0.1 || double(rate) <= -0.1) return formattedAmount(value);
    return smallRateFormatter().format(platform::NumberFormatter::Style::Decimal, 4, value.rounded(4));
}

std::optional<std::string> AggregateUtil::formattedSinglePrice(const RPrice* price, bool old) {
    return formattedPrice(price, 1, old);
}

namespace {
std::optional<std::string> formattedUnlessMissing(const Decimal& amount) {
    if (amount.isNaN()) return std::nullopt;
    return AggregateUtil::formattedAmount(amount);
}
}  // namespace

std::optional<std::string> AggregateUtil::formattedPrice(const RPrice* price, uint64_t quantity, bool old) {
    if (!price) return std::nullopt;
    return formattedUnlessMissing(priceForQuantity(price, quantity, old));
}

std::optional<std::string> AggregateUtil::formattedTotalPrice(const RPrice* price, uint64_t quantity, bool old) {
    if (!price) return std::nullopt;
    return formattedUnlessMissing(totalPrice(price, quantity, old));
}

std::optional<std::string> AggregateUtil::formattedPricePerUnit(const RPrice* price) {
    if (!price) return std::nullopt;
    uint32_t perUnit = price->warehousePricesPerUnitAtIndex(RecordContext::warehouseChoice().preferredWarehouseIndex);
    // The per-unit price carries the record's own VAT rate, like every other price the record shows.
    return formattedUnlessMissing(roundedAmount(dividedPrice(perUnit, price->vat())));
}

std::vector<std::string> AggregateUtil::priceLines(AggregateObject& aggregate, std::string_view keyPath) {
    auto price = aggregate.priceAtKeyPath(keyPath);
    if (!price) return {};
    uint64_t number = aggregate.positionNumber().value_or(1);
    uint64_t step = 1;
    if (invisibleQtyStep()) {
        if (auto article = dynamic_cast<const AggregateArticle*>(&aggregate)) step = article->quantityStep();
    }
    if (step == 0) step = 1;  // a step of 0 would show every price as 0
    uint64_t total = number * step;
    auto shop = currentShop();
    std::string currency = shop ? shop->currency(currencyIndex()) : std::string();
    // A line without a price (the divisor leaves none) is left out, as a missing price shows nothing.
    auto line = [&](uint64_t quantity, bool old) -> std::vector<std::string> {
        Decimal amount = totalPrice(price.get(), quantity, old);
        if (amount.isNaN()) return {};
        return {formattedMoney(currency, amount)};
    };
    bool scale = price->priceType() == RPrice::kScale;
    if (keyPath == "price.totalPrice") return line(total, false);
    if (scale && keyPath == "price.singlePrice") return line(step, true);
    if (scale) {
        std::vector<std::string> lines;
        for (const auto& entry : price->scalePrices())
            if (auto unit = formattedPrice(price.get(), entry.limit(), false))
                lines.push_back("+" + std::to_string(entry.limit()) + " " + *unit);
        return lines;
    }
    if (keyPath == "price.rebatePrice") return line(total, true);
    return line(step, false);
}

std::string AggregateUtil::vatText() {
    // The label says what the prices shown are (vatPrice): they include VAT when it is added for the account,
    // and also when the stored prices already include it, which an account that is shown no VAT sees unchanged.
    int32_t type = accountType();
    bool added = true;
    if (type == 1) added = configBoolean(config::kScopeCatalog, "showCompanyAccountVat");
    else if (type == 0) added = configBoolean(config::kScopeCatalog, "showPrivateAccountVat");
    bool included = added || configBoolean(config::kScopeCatalog, "isPriceInclusiveVat");
    return ZDRLocalizedString(included ? "vat_incl" : "vat_excl");
}

ZDRIdentArgs AggregateUtil::dictionaryForWidth(float width, float height) {
    double scale = ZDROSCompatibility::mainScreenScale();
    auto pixels = [scale](float points) {
        double v = std::trunc(double(points) * scale);
        if (!(v == v)) return 0L;  // NaN
        if (v > INT32_MAX) return long(INT32_MAX);
        if (v < INT32_MIN) return long(INT32_MIN);
        return long(v);
    };
    return {{"x", std::to_string(pixels(width))}, {"y", std::to_string(pixels(height))}};
}

ZDRIdentArgs AggregateUtil::defaultIconArgs() {
    auto& k = keptValues();
    uint64_t loads = config::ZDRShopConfig::loadCount();
    {
        platform::MutexLock lock(k.mutex);
        k.followConfiguration(loads);
        if (k.defaultIconArgs) return *k.defaultIconArgs;
    }
    float size[2] = {kDefaultIconSize, kDefaultIconSize};
    const char* names[2] = {"iconArgWidth", "iconArgHeight"};
    for (int i = 0; i < 2; ++i) {
        bool found = false;
        float value = configFloat(names[i], &found);
        if (found) size[i] = value;
        else
            platform::log::write(platform::LogLevel::Warning, std::string("No ") + names[i] +
                                                                   " configured; icons are asked for at " +
                                                                   std::to_string(int(kDefaultIconSize)) + " points.");
    }
    ZDRIdentArgs args = dictionaryForWidth(size[0], size[1]);
    platform::MutexLock lock(k.mutex);
    k.followConfiguration(loads);
    if (!k.defaultIconArgs) k.defaultIconArgs = args;
    return *k.defaultIconArgs;
}

bool AggregateUtil::invisibleQtyStep() {
    auto& k = keptValues();
    uint64_t loads = config::ZDRShopConfig::loadCount();
    {
        platform::MutexLock lock(k.mutex);
        k.followConfiguration(loads);
        if (k.invisibleQtyStep) return *k.invisibleQtyStep;
    }
    bool on = configBoolean(config::kScopeShop, "invisibleQtyStep");
    platform::MutexLock lock(k.mutex);
    k.followConfiguration(loads);
    if (!k.invisibleQtyStep) k.invisibleQtyStep = on;
    return *k.invisibleQtyStep;
}

void AggregateUtil::resetKeptValues() {
    auto& k = keptValues();
    platform::MutexLock lock(k.mutex);
    k.invisibleQtyStep.reset();
    k.defaultIconArgs.reset();
}
