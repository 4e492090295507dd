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

    // An amount's text with the one minus sign the bill and the basket show: a minus the formatter wrote at the
    // start or right before the number ("-", "−", with a direction mark around it) becomes "−" right before the
    // number, after a currency written first ("Euro −27,00", "−27.00 EUR"). Any other text is returned as it is.
    static std::string withMinusSign(std::string text);

    // The delegate in force (never null: a plain one when none is installed). Held weakly.
    static std::shared_ptr<CheckoutInvoiceDelegate> current();
    static void setCurrent(std::weak_ptr<CheckoutInvoiceDelegate> delegate);
};
