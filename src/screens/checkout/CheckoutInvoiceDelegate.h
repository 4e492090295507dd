#pragma once
#include <memory>
#include <string>
#include "platform/Value.h"

// What the bill row asks of the checkout: the display text of an amount. (Whether the bill shows the voucher and
// the rebate-point reductions the bill reads from the summary it shows, each time; the two answers below are the
// checkout's view of its own summary and are no longer asked by the bill.) The process-wide checkout processor
// answers it and installs itself with setCurrent; until one is installed the bill shows amounts in their plain
// decimal form. Main thread only.
class CheckoutInvoiceDelegate {
public:
    virtual ~CheckoutInvoiceDelegate() = default;
    virtual std::string textFromAmount(const platform::Value& amount) = 0;
    virtual bool hasVoucherReduction() = 0;
    virtual bool hasRebatePointReduction() = 0;

    // The delegate in force (never null: a plain one when none is installed). Held weakly.
    static std::shared_ptr<CheckoutInvoiceDelegate> current();
    static void setCurrent(std::weak_ptr<CheckoutInvoiceDelegate> delegate);
};
