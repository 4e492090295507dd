#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "foundation/ZDRData.h"
#include "screens/checkout/CheckoutStepViewController.h"

class RPaymentMethod;

// The payment step: how the user pays, one of the stored credit cards or one of the allowed methods without a
// card (invoice, e-invoice), and, when the processor offers card payment, the stored cards managed.
//
//   mode  title               section 0                         section 1               bars (top / bottom)
//   1     "payment"           a row per stored card             a row per allowed       back, next / abort, edit
//                                                                method                  (edit only with card payment)
//   2     "change_creditcard" the add row ("add_new_creditcard") a row per stored card,  back without cards / abort,
//                                                                deletable               done
//
// In mode 1 the ticked row is the method whose id the step holds: the model's selection when the step opens,
// then each tap; when the held id names no stored method, the first card, else the first allowed method, else
// nothing (and with card payment the step turns to mode 2, so a user without any method starts by adding a
// card). Next stores the ticked row's id as the selected payment method and goes on; done without a ticked row
// shows the payment-method-missing alert. A card row's deletion removes the card from the store. The mode
// switches and deletions reload the table a quarter of a second later. Main thread only.
class CheckoutPaymentViewController : public CheckoutStepViewController {
public:
    static constexpr double kReloadDelay = 0.25;
    // The processor's transition that registers a new card.
    static constexpr uint32_t kAddCreditCardTransition = 14;

    void viewWillAppear(bool animated) override;
    void setupMode() override;
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void deleteActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void insertActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void nextButtonAction() override;
    void editButtonAction() override;
    void doneButtonAction() override;
    // YES when the model has a selected payment method; else the alert and NO.
    bool paymentDataIsOk();
    // The ticked row again, the bars, the rows.
    void reload();

    int tableViewMode() const { return tableViewMode_; }
    bool canAddCreditCard() const { return canAddCreditCard_; }
    const std::optional<platform::NSIndexPath>& indexPath() const { return indexPath_; }
    const std::optional<ZDRData>& paymentMethodId() const { return paymentMethodId_; }

protected:
    void didInitWithModel() override;

private:
    std::vector<std::shared_ptr<RPaymentMethod>> creditCards() const;
    std::vector<std::shared_ptr<RPaymentMethod>> allowedPaymentMethods() const;
    // The card or method of a row in the current mode; none for the add row or beyond the lists.
    std::shared_ptr<RPaymentMethod> methodAtIndexPath(const platform::NSIndexPath& path) const;
    std::optional<platform::NSIndexPath> updatedIndexPathForPayment();
    void reloadLater();

    int tableViewMode_ = TableViewMode::Selection;
    bool canAddCreditCard_ = false;
    std::optional<platform::NSIndexPath> indexPath_;
    std::optional<ZDRData> paymentMethodId_;
};
