#include "screens/checkout/CheckoutInvoiceDelegate.h"

namespace {

class PlainInvoiceDelegate : public CheckoutInvoiceDelegate {
public:
    std::string textFromAmount(const platform::Value& amount) override { return amount.toString(); }
    bool hasVoucherReduction() override { return false; }
    bool hasRebatePointReduction() override { return false; }
};

std::weak_ptr<CheckoutInvoiceDelegate>& installed() {
    static std::weak_ptr<CheckoutInvoiceDelegate> delegate;
    return delegate;
}

}  // namespace

std::shared_ptr<CheckoutInvoiceDelegate> CheckoutInvoiceDelegate::current() {
    if (auto delegate = installed().lock()) return delegate;
    static auto plain = std::make_shared<PlainInvoiceDelegate>();
    return plain;
}

std::string CheckoutInvoiceDelegate::withMinusSign(std::string text) {
    static const std::string kMinus = "\u2212";
    // Marks of direction some locales write around their minus ("\u200E-", "\u061C-"): not drawn, not a sign.
    static const std::string kMarks[] = {"\u200E", "\u200F", "\u061C"};
    const size_t number = text.find_first_of("0123456789");
    if (number == std::string::npos) return text;
    auto skipMarks = [&](size_t at) {
        for (bool found = true; found;) {
            found = false;
            for (const auto& mark : kMarks)
                if (text.compare(at, mark.size(), mark) == 0) at += mark.size(), found = true;
        }
        return at;
    };
    auto minusAt = [&](size_t at) -> size_t {
        if (at < text.size() && text[at] == '-') return 1;
        return text.compare(at, kMinus.size(), kMinus) == 0 ? kMinus.size() : 0;
    };
    // The minus the formatter wrote: the text's first sign ("-€27.00", "-27.00 EUR"), or the one the number
    // follows, the marks between them aside ("Euro -27,00"). A hyphen elsewhere (in a currency's name) is none.
    size_t from = std::string::npos, length = 0;
    if (size_t at = skipMarks(0); at < number && minusAt(at)) {
        from = at;
        length = minusAt(at);
    } else {
        for (size_t at = 0; at < number; ++at) {
            if (size_t n = minusAt(at); n && skipMarks(at + n) == number) {
                from = at;
                length = n;
                break;
            }
        }
    }
    if (from == std::string::npos) return text;
    // The sign goes with the marks around it, and stands right before the number.
    size_t start = from, end = skipMarks(from + length);
    for (bool found = true; found;) {
        found = false;
        for (const auto& mark : kMarks)
            if (start >= mark.size() && text.compare(start - mark.size(), mark.size(), mark) == 0) start -= mark.size(), found = true;
    }
    const size_t digits = number - (end - start);
    text.erase(start, end - start);
    text.insert(digits, kMinus);
    return text;
}

void CheckoutInvoiceDelegate::setCurrent(std::weak_ptr<CheckoutInvoiceDelegate> delegate) { installed() = std::move(delegate); }
