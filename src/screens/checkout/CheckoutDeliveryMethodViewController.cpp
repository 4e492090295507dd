/*
 * Fills the choice step's rows from the model's delivery methods and writes the picked one back as
 * an id. A row number is an index into the model's list, so building the rows, finding the first
 * tick and storing the choice all rely on that list keeping its order.
 */
#include "screens/checkout/CheckoutDeliveryMethodViewController.h"
#include "foundation/ZDRLocalization.h"
#include "platform/ui/UIAlertView.h"
#include "screens/checkout/CustomCheckoutModel.h"

std::vector<std::string> CheckoutDeliveryMethodViewController::choices() const {
    std::vector<std::string> texts;
    // A null or nameless method still gets a blank row; leaving it out would shift the later rows
    // against the list storeChoice() indexes.
    for (const auto& method : model()->deliveryMethods()) texts.push_back(method && method->method_() ? *method->method_() : "");
    return texts;
}

long CheckoutDeliveryMethodViewController::initialRow() const {
    auto selected = model()->selectedDeliveryMethodId();
    const auto& methods = model()->deliveryMethods();
    for (size_t i = 0; selected && i < methods.size(); ++i)
        if (methods[i] && methods[i]->id_() == selected) return long(i);
    return 0;
}

bool CheckoutDeliveryMethodViewController::storeChoice(long row) {
    const auto& methods = model()->deliveryMethods();
    // A row whose method is null or has no id is refused like one out of range, and the remembered
    // id stays as it was.
    if (row < 0 || size_t(row) >= methods.size() || !methods[size_t(row)] || !methods[size_t(row)]->id_()) return false;
    model()->setSelectedDeliveryMethodId(methods[size_t(row)]->id_());
    return true;
}

void CheckoutDeliveryMethodViewController::markMissingChoice() {
    auto alert = std::make_shared<platform::UIAlertView>(ZDRLocalizedString("error"),
                                                         ZDRLocalizedString("delivery_method_missing"), nullptr,
                                                         ZDRLocalizedString("ok"));
    alert->show();
}
