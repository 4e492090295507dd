#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include "platform/Date.h"
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutStepViewController.h"
#include "webservice/TypesSchema.h"

// The delivery method and the delivery date as two linked single-choice steps: the shop names, for every date it
// can deliver on (the model's delivery information), the methods that deliver then, as the Base64 texts of their
// ids separated by blanks. One class serves four states of the processor:
//
//   state  asks for   what it offers                                 ticked when it opens
//   16     method     every method                                   the remembered method, else the first
//   17     method     the methods that deliver on the model's date   the remembered one among them, else the first
//   18     date       every date                                     the first date the chosen method delivers on
//   19     date       the dates the chosen method delivers on        as in 18
//
// A choice that cannot be taken is greyed and a tap on it does nothing. Next stores the ticked method's id or the
// ticked date and goes on; with nothing ticked that can be stored it does nothing. In any other state nothing is
// prepared and the table is empty. Main thread only.
class CheckoutDeliveryViewController : public CheckoutStepViewController {
public:
    enum : uint32_t { kStateMethod = 16, kStateMethodByDate = 17, kStateDate = 18, kStateDateByMethod = 19 };

    // The id list names the id: one of its blank-separated pieces is the id's Base64 text.
    static bool idListContainsId(const std::optional<std::string>& list, const std::optional<webservice::SoapData>& id);
    // The same calendar day, as the full date style of the application's language reads them.
    static bool isSameDay(const std::optional<platform::Date>& a, const std::optional<platform::Date>& b);
    // A date as the rows show it: the full date style without time.
    static std::string textForDate(platform::Date date);

    void setupMode() override;
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void nextButtonAction() override;

    uint32_t mode() const { return mode_; }
    const std::vector<std::shared_ptr<CheckoutChooserItem>>& deliveryMethodItems() const { return methodItems_; }
    const std::vector<std::shared_ptr<CheckoutChooserItem>>& deliveryInformationItems() const { return dateItems_; }
    const std::shared_ptr<webservice::types_DeliveryMethod>& deliveryMethod() const { return method_; }
    const std::shared_ptr<webservice::types_DeliveryInformation>& deliveryInformation() const { return date_; }
    const std::optional<platform::NSIndexPath>& indexPath() const { return indexPath_; }

protected:
    void didInitWithModel() override;

private:
    bool asksForMethod() const { return mode_ == kStateMethod || mode_ == kStateMethodByDate; }
    const std::vector<std::shared_ptr<CheckoutChooserItem>>& rows() const { return asksForMethod() ? methodItems_ : dateItems_; }
    void initializeDeliveryMethodItems(bool restrict);
    void initializeDeliveryInformationItems(bool restrict);
    void initializeDeliveryMethod();
    void initializeDeliveryInformation(bool byDate);
    std::optional<platform::NSIndexPath> indexPathOfItem(const std::vector<std::shared_ptr<CheckoutChooserItem>>& items,
                                                         const platform::Object* chosen) const;

    uint32_t mode_ = 0;
    std::vector<std::shared_ptr<CheckoutChooserItem>> methodItems_, dateItems_;
    std::shared_ptr<webservice::types_DeliveryMethod> method_;
    std::shared_ptr<webservice::types_DeliveryInformation> date_;
    std::optional<platform::NSIndexPath> indexPath_;
};
