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

void CheckoutInvoiceDelegate::setCurrent(std::weak_ptr<CheckoutInvoiceDelegate> delegate) { installed() = std::move(delegate); }
