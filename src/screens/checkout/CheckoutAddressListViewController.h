#pragma once
#include <memory>
#include <optional>
#include <vector>
#include "model/UserListServices.h"
#include "platform/RunLoop.h"
#include "platform/Subscription.h"
#include "screens/checkout/CheckoutStepViewController.h"
#include "webservice/SoapMessage.h"

class CheckoutAddressValues;
class RAddress;

// The user's addresses as a form: in a checkout (the processor's withCheckout) the delivery-address step, where
// the user ticks one address and goes on; from the account an editable list closed with done. Addresses can be
// added (when the account scope's "mayAddAdresses" is set), edited and deleted there; read-only addresses can
// be ticked but neither edited nor deleted. The delivery list leaves out addresses whose postal address is
// undeliverable.
//
// Table modes: 0 nothing to show, 1 selection (ticking), 2 editing (with the add row in a section of its own
// when adding is allowed). The ticked address lives in the screen and reaches the model only through next; a
// remembered address that is no longer listed gives way to the first one. Which addresses the list serves (delivery
// or invoice) is the processor's state when the list was made, so an address saved by the form on top of it
// (while the form's state is current) keeps the list and its tick.
//
// Listens to the model's addresses for its whole life (the handle is a member). Main thread only.
class CheckoutAddressListViewController : public CheckoutStepViewController, public AddressesListener {
public:
    // States of the processor this screen serves.
    static constexpr uint32_t kStateInvoiceAddress = 7;

    // After a mode change the rows are reloaded at once and again after this delay, once the table's editing
    // transition is under way.
    static constexpr double kReloadDelay = 0.25;

    ~CheckoutAddressListViewController() override;

    void viewWillAppear(bool animated) override;
    void setupMode() override;
    void addressesDidChange() override;

    // ---- Buttons
    void backButtonAction() override;
    void doneButtonAction() override;
    void editButtonAction() override;
    void nextButtonAction() override;

    // ---- Rows
    CheckoutDataSourceConfiguration dataSourceConfigurationAtIndexPath(const platform::NSIndexPath& path) override;
    std::shared_ptr<platform::UITableViewCell> cellForRowAtIndexPath(platform::UITableView& table,
                                                                     const platform::NSIndexPath& path) override;
    std::optional<platform::UITableViewCellEditingStyle> editingStyleForRowAtIndexPath(
        platform::UITableView& table, const platform::NSIndexPath& path) override;
    void selectActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void insertActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void modifyActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;
    void deleteActionFromRowAtIndexPath(const platform::NSIndexPath& path) override;

    // ---- State
    int32_t tableViewMode() const { return tableViewMode_; }
    const std::optional<platform::NSIndexPath>& indexPath() const { return indexPath_; }
    const std::optional<webservice::SoapData>& addressId() const { return addressId_; }
    const std::vector<std::shared_ptr<RAddress>>& addresses() const { return addresses_; }
    bool canEditAddresses() const;
    bool canSelectAddresses() const { return loaded_; }
    // The address at a row, or none (the add row, a row outside the list, mode 0).
    std::shared_ptr<RAddress> addressAtIndexPath(const platform::NSIndexPath& path) const;
    std::optional<long> indexForAddressAtIndexPath(const platform::NSIndexPath& path) const;
    bool addressIsReadOnlyAtIndexPath(const platform::NSIndexPath& path) const;

    std::string className() const override { return "CheckoutAddressListViewController"; }

protected:
    void didInitWithModel() override;

private:
    uint32_t flowState() const;
    bool mayAddAddresses() const;
    void initializeSelectionForAddress();
    std::vector<std::shared_ptr<RAddress>> loadAddresses() const;
    void update();
    void reload(bool later);
    std::shared_ptr<CheckoutAddressValues> valuesOf(const std::shared_ptr<RAddress>& address);

    int32_t tableViewMode_ = TableViewMode::Selection;
    std::optional<platform::NSIndexPath> indexPath_;
    std::optional<webservice::SoapData> addressId_;
    std::vector<std::shared_ptr<RAddress>> addresses_;
    // The rows' targets, one per listed address, made again with the list.
    std::vector<std::shared_ptr<CheckoutAddressValues>> rowValues_;
    bool loaded_ = false;
    // The processor's state when the list was made: the delivery or the invoice addresses.
    std::optional<uint32_t> servedState_;
    platform::RunLoop::TaskId pendingReload_ = 0;
    platform::Subscription addressesListening_;
};
