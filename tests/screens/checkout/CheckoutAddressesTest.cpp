// The checkout's addresses: the address lines of a row, the model's addresses of this device and what an order
// sends of them, the address list's modes and ticks, and the address form with its address-book import.
#include <functional>
#include <utility>
#include <gtest/gtest.h>
#include "CheckoutTestSupport.h"
#include "model/RAddress.h"
#include "model/UserListServices.h"
#include "model/UserRecordCoding.h"
#include "model/ZDRIdGenerator.h"
#include "platform/CountryNames.h"
#include "platform/ui/TextMeasurer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/URLNavigator.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutAddTableViewCell.h"
#include "screens/checkout/CheckoutAddressListViewController.h"
#include "screens/checkout/CheckoutAddressTableViewCell.h"
#include "platform/ui/FitCheck.h"
#include "platform/ui/TextMeasurer.h"
#include "screens/checkout/CheckoutAddressValues.h"
#include "screens/checkout/CheckoutChooserItem.h"
#include "screens/checkout/CheckoutChooserTableViewCell.h"
#include "screens/checkout/CheckoutFormValues.h"
#include "screens/checkout/CheckoutKeyPath.h"
#include "screens/checkout/CustomCheckoutAddressDetailViewController.h"
#include "screens/checkout/CustomCheckoutModel.h"
#include "screens/checkout/CustomCheckoutProcessor.h"
#include "screens/checkout/CheckoutFormLook.h"
#include "toolkit/ZDRActivityBarButtonItem.h"
#include "webservice/CheckoutRequestLoader.h"

using platform::NSIndexPath;
using webservice::SoapData;
using P = CheckoutProcessor;

namespace {

// The customer's flow, recording the moves its screens ask for; a delete is also carried out, as the flow does.
class AddressRecordingProcessor : public CustomCheckoutProcessor {
public:
    std::vector<std::string> moves;
    int aborts = 0;
    void nextWithTransitionType(uint32_t type) override {
        moves.push_back("next " + std::to_string(type));
        if (type == kDeleteAddress) perform(moveOnNext(kStateAddressList, type));
    }
    void backWithTransitionType(uint32_t type) override { moves.push_back("back " + std::to_string(type)); }
};

struct AddressSpec {
    uint8_t id;
    const char* name;  // none: no person
    const char* street;
    const char* number;
    const char* zip;
    const char* town;
    bool readOnly = false;
    bool undeliverable = false;
    const char* eMail = nullptr;
    const char* phone = nullptr;
};

std::shared_ptr<webservice::types_Address> addressesSoapAddress(const AddressSpec& spec) {
    auto address = std::make_shared<webservice::types_Address>();
    address->setId_(SoapData{spec.id});
    if (spec.name || spec.eMail || spec.phone) {
        auto person = std::make_shared<webservice::types_Person>();
        if (spec.name) person->setName(spec.name);
        if (spec.eMail) person->setEMail(spec.eMail);
        if (spec.phone) person->setPhone(spec.phone);
        address->setPerson(person);
    }
    auto postal = std::make_shared<webservice::types_PostalAddress>();
    if (spec.street) postal->setStreet(spec.street);
    if (spec.number) postal->setStreetNumber(spec.number);
    if (spec.zip) postal->setZip(spec.zip);
    if (spec.town) postal->setTown(spec.town);
    if (spec.undeliverable) postal->addFlags(1);
    address->setPostalAddress(postal);
    if (spec.readOnly) address->addFlags(1);
    return address;
}

std::shared_ptr<RAddress> address(const AddressSpec& spec) { return RAddress::addressFromSoapAddress(*addressesSoapAddress(spec)); }

// A new address of this device: a company of that name in a town.
std::shared_ptr<RAddress> newAddress(const std::string& name, const std::string& town) {
    auto made = std::make_shared<RAddress>();
    made->person()->name = name;
    made->postalAddress()->street = "Seestrasse";
    made->postalAddress()->zip = "8800";
    made->postalAddress()->town = town;
    return made;
}

SoapData idOf(const RAddress& a) { return usercoding::bytesOf(a.id_()); }

class CheckoutAddressesTest : public screenstest::ScreensTest {
protected:
    void SetUp() override {
        ScreensTest::SetUp();
        useDemoConfig();
        platform::UIApplication::shared().setStatusBarOrientation(platform::UIInterfaceOrientation::Portrait);
        processor->setWithCheckout(true);
    }
    void TearDown() override {
        checkouttest::dismissSteps(navigation);
        CheckoutAddressDetailViewController::setPeoplePickerMaker(nullptr);
        ScreensTest::TearDown();
    }
    // The delivery information of the shop with these addresses.
    void delivered(const std::vector<AddressSpec>& specs) {
        std::vector<std::shared_ptr<webservice::types_Address>> list;
        for (const auto& spec : specs) list.push_back(addressesSoapAddress(spec));
        model->updateAddresses(list);
    }
    template <class T>
    std::shared_ptr<T> show(uint32_t state) {
        makeWindow();
        return checkouttest::showStep<T>(processor, model, state, window, navigation);
    }
    std::shared_ptr<CheckoutAddressListViewController> showList() {
        return show<CheckoutAddressListViewController>(P::kStateAddressList);
    }
    std::shared_ptr<CustomCheckoutAddressDetailViewController> showForm() {
        return show<CustomCheckoutAddressDetailViewController>(P::kStateAddressForm);
    }
    static std::string titleOf(const std::shared_ptr<platform::UIBarButtonItem>& item) {
        if (auto activity = std::dynamic_pointer_cast<ZDRActivityBarButtonItem>(item)) return activity->buttonTitle();
        return item ? item->title() : "";
    }
    std::string rightButtonTitle(const std::shared_ptr<CheckoutTemplateViewController>& screen) {
        return titleOf(screen->navigationItem()->rightBarButtonItem());
    }
    // Writes the text into the form's row of section 0, as typing there would.
    static void writeRow(const std::shared_ptr<CheckoutAddressDetailViewController>& form, long row, const char* text) {
        auto record = form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        ASSERT_TRUE(CheckoutKeyPath::write(record.target, record.keyPath, text)) << record.keyPath;
    }
    std::vector<std::string> toolbarTitles(const std::shared_ptr<CheckoutTemplateViewController>& screen) {
        std::vector<std::string> titles;
        for (const auto& item : screen->toolbarItems())
            if (!titleOf(item).empty()) titles.push_back(titleOf(item));
        return titles;
    }

    std::shared_ptr<checkouttest::FakeModelHost> fakeHost = std::make_shared<checkouttest::FakeModelHost>();
    checkouttest::FakeModelHost& host = *fakeHost;
    std::shared_ptr<AddressRecordingProcessor> processor = checkouttest::processorWith<AddressRecordingProcessor>(fakeHost);
    std::shared_ptr<CustomCheckoutModel> model = processor->checkoutModel();
    std::shared_ptr<platform::UINavigationController> navigation;
};

}  // namespace

// ---- The address lines

TEST(CheckoutAddressText, LinesOfAnAddress) {
    struct Case {
        const char* what;
        AddressSpec spec;
        const char* text;
    };
    const Case cases[] = {
        {"name, street and town", {1, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"},
         "Demo User\nBahnhofstrasse 12\n8001 Zürich"},
        {"no person: only the street and town lines", {1, nullptr, "Rue du Rhône", "5", "1204", "Genève"},
         "Rue du Rhône 5\n1204 Genève"},
        {"two lines: the e-mail comes third", {1, "Kim Lee", nullptr, nullptr, "8001", "Zürich", false, false, "kim@example.org", "+41 79"},
         "Kim Lee\n8001 Zürich\nkim@example.org"},
        {"an empty e-mail is skipped for the phone", {1, "Kim Lee", nullptr, nullptr, "8001", "Zürich", false, false, "", "+41 79"},
         "Kim Lee\n8001 Zürich\n+41 79"},
        {"one line: e-mail and phone", {1, nullptr, nullptr, nullptr, "8001", "Zürich", false, false, "kim@example.org", "+41 79"},
         "8001 Zürich\nkim@example.org\n+41 79"},
        {"three lines: neither", {1, "Kim Lee", "Gasse", nullptr, "8001", nullptr, false, false, "kim@example.org", "+41 79"},
         "Kim Lee\nGasse\n8001"},
    };
    for (const auto& c : cases) EXPECT_EQ(CheckoutAddressTableViewCell::addressText(*address(c.spec)), c.text) << c.what;
}

// ---- The model

TEST_F(CheckoutAddressesTest, AddressesOfThisDeviceOutliveTheDeliveryInformationAndAreSentWholeWithoutTheirId) {
    delivered({{0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"}});
    auto added = newAddress("Site office", "Rapperswil");
    model->storeAddress(added);
    auto changed = model->addresses().front()->copy();
    changed->postalAddress()->streetNumber = "14";
    model->storeAddress(changed);
    ASSERT_EQ(model->addresses().size(), 2u);
    EXPECT_EQ(model->addresses()[0]->postalAddress()->streetNumber, "14");  // the change over the shop's address
    EXPECT_EQ(model->addresses()[1]->person()->name, "Site office");
    EXPECT_TRUE(model->isLocalAddress(idOf(*added)));

    // The next delivery information replaces the stored addresses, not those of this device.
    delivered({{0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"}, {0x0B, "Demo User", "Rue", "5", "1204", "Genève"}});
    ASSERT_EQ(model->addresses().size(), 3u);
    EXPECT_EQ(model->addresses()[0]->postalAddress()->streetNumber, "14");

    // What an order sends: a shop address by id; an added one whole and without id; a changed one whole with its id.
    model->setSelectedDeliveryAddressId(SoapData{0x0B});
    EXPECT_EQ(model->deliveryAddressId(), SoapData{0x0B});
    EXPECT_EQ(model->deliveryAddress(), nullptr);
    model->setSelectedDeliveryAddressId(idOf(*added));
    EXPECT_EQ(model->deliveryAddressId(), std::nullopt);
    ASSERT_NE(model->deliveryAddress(), nullptr);
    EXPECT_EQ(model->deliveryAddress()->postalAddress()->town(), "Rapperswil");
    model->setSelectedDeliveryAddressId(SoapData{0x0A});
    EXPECT_EQ(model->deliveryAddressId(), SoapData{0x0A});
    ASSERT_NE(model->deliveryAddress(), nullptr);
    EXPECT_EQ(model->deliveryAddress()->postalAddress()->streetNumber(), "14");

    // The request carries both as the model gives them.
    model->setSelectedDeliveryAddressId(idOf(*added));
    webservice::GetSummaryLoader loader({}, {});
    auto request = loader.requestMessage(*model);
    EXPECT_FALSE(request->deliveryAddressId());
    ASSERT_NE(request->deliveryAddress(), nullptr);
    EXPECT_EQ(request->deliveryAddress()->person()->name(), "Site office");

    // A placed order makes the sent address the shop's: stored, no longer this device's own.
    auto order = std::make_shared<webservice::types_Order>();
    order->setName("DEMO-1");
    model->finalizeWithSoapOrder(order);
    EXPECT_FALSE(model->isLocalAddress(idOf(*added)));
    EXPECT_EQ(host.storedAddresses.back()->person()->name, "Site office");
    EXPECT_EQ(model->addresses().size(), 3u);
    EXPECT_TRUE(model->isLocalAddress(SoapData{0x0A}));  // the change that was not sent stays
}

// A restart is a new model over the same store and marks (the host keeps both).
TEST_F(CheckoutAddressesTest, AddressesOfThisDeviceOutliveARestartAndTheShopsListsUntilTheShopHoldsThem) {
    auto names = [](const std::vector<std::shared_ptr<RAddress>>& list) {
        std::vector<std::string> out;
        for (const auto& a : list) out.push_back(a->person()->name + " " + a->postalAddress()->streetNumber.value_or(""));
        return out;
    };
    auto sendWith = [](CheckoutModel& checkout, const SoapData& id) {
        checkout.setSelectedDeliveryAddressId(id);
        auto order = std::make_shared<webservice::types_Order>();
        order->setName("DEMO-1");
        checkout.finalizeWithSoapOrder(order);
    };
    // How the shop keeps an address an order carried: under the id it came with, or under one of its own.
    for (bool keptUnderItsId : {true, false}) {
        SCOPED_TRACE(keptUnderItsId ? "kept under its id" : "kept under the shop's id");
        auto storeHost = std::make_shared<checkouttest::FakeModelHost>();
        auto first = std::make_shared<CustomCheckoutModel>(storeHost);
        first->updateAddresses({addressesSoapAddress({0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"})});
        auto added = newAddress("Site office", "Rapperswil");
        first->storeAddress(added);
        auto changed = first->addresses().front()->copy();
        changed->postalAddress()->streetNumber = "14";
        first->storeAddress(changed);
        first.reset();

        auto checkout = std::make_shared<CustomCheckoutModel>(storeHost);
        auto shopList = std::vector<std::shared_ptr<webservice::types_Address>>{
            addressesSoapAddress({0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"}),
            addressesSoapAddress({0x0B, "Demo User", "Rue", "5", "1204", "Genève"})};
        checkout->updateAddresses(shopList);
        EXPECT_EQ(names(checkout->addresses()), (std::vector<std::string>{"Demo User 14", "Demo User 5", "Site office "}));
        EXPECT_TRUE(checkout->isLocalAddress(idOf(*added)));
        EXPECT_TRUE(checkout->isLocalAddress(SoapData{0x0A}));
        checkout->setSelectedDeliveryAddressId(idOf(*added));
        EXPECT_EQ(checkout->deliveryAddressId(), std::nullopt);  // still sent whole

        // The order carried it: the shop has it, and it is listed once, before and after the shop's next list.
        sendWith(*checkout, idOf(*added));
        EXPECT_FALSE(checkout->isLocalAddress(idOf(*added)));
        EXPECT_EQ(checkout->deliveryAddressId(), idOf(*added));
        EXPECT_EQ(checkout->addresses().size(), 3u);
        auto held = added->soapAddress();
        if (!keptUnderItsId) held->setId_(SoapData{0x0C});
        shopList.push_back(held);
        checkout = std::make_shared<CustomCheckoutModel>(storeHost);
        checkout->updateAddresses(shopList);
        EXPECT_EQ(names(checkout->addresses()), (std::vector<std::string>{"Demo User 14", "Demo User 5", "Site office "}));

        // The change of the shop's address stays over its lists until an order carries it.
        EXPECT_TRUE(checkout->isLocalAddress(SoapData{0x0A}));
        sendWith(*checkout, SoapData{0x0A});
        EXPECT_FALSE(checkout->isLocalAddress(SoapData{0x0A}));
        checkout->updateAddresses(shopList);
        EXPECT_EQ(names(checkout->addresses()).front(), "Demo User 12");  // the shop's word from now on
        EXPECT_TRUE(storeHost->addressMarks().changed.empty());

        // A logout takes the addresses and what marked them.
        checkout->storeAddress(newAddress("Depot", "Uster"));
        storeHost->logout();
        EXPECT_TRUE(checkout->addresses().empty());
        EXPECT_EQ(storeHost->addressMarks(), CheckoutModelHost::AddressMarks{});
    }
}

namespace {
// Counts what the model tells its addresses listeners.
class CountingAddressesListener : public AddressesListener {
public:
    int notices = 0;
    void addressesDidChange() override { ++notices; }
};

// A host whose stored addresses are still being read until the test ends the read.
class HostStillReadingAddresses : public checkouttest::FakeModelHost {
public:
    bool reading = true;
    bool addressesRead() override { return !reading; }
    void readEnds() {
        reading = false;
        addressesChanged();
    }
};
}  // namespace

// Early after a start the shop's list may come before the store's addresses are read.
TEST_F(CheckoutAddressesTest, AShopsListThatComesBeforeTheStoreIsReadWaitsForIt) {
    auto readingHost = std::make_shared<HostStillReadingAddresses>();
    auto added = newAddress("Site office", "Rapperswil");
    readingHost->storedAddresses = {added};  // stored in an earlier run
    auto checkout = std::make_shared<CustomCheckoutModel>(readingHost);
    auto listener = std::make_shared<CountingAddressesListener>();
    auto listening = checkout->addAddressesListener(listener);
    checkout->updateAddresses({addressesSoapAddress({0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"})});
    EXPECT_EQ(readingHost->addressesStored, 0u);  // nothing replaced yet

    readingHost->readEnds();
    ASSERT_EQ(checkout->addresses().size(), 2u);
    EXPECT_EQ(checkout->addresses()[0]->person()->name, "Demo User");
    EXPECT_EQ(checkout->addresses()[1]->person()->name, "Site office");
    EXPECT_TRUE(checkout->isLocalAddress(idOf(*added)));
    EXPECT_EQ(listener->notices, 1);
}

TEST_F(CheckoutAddressesTest, DeletingAndLoggingOutForgetTheAddressesOfThisDevice) {
    delivered({{0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich"}});
    auto added = newAddress("Site office", "Rapperswil");
    model->storeAddress(added);
    model->deleteAddress(added);
    EXPECT_EQ(host.storedAddresses.size(), 1u);  // the store was not asked
    EXPECT_EQ(model->addresses().size(), 1u);
    model->deleteAddress(model->addresses().front());
    EXPECT_TRUE(host.storedAddresses.empty());

    model->storeAddress(added);
    host.logout();
    EXPECT_TRUE(model->addresses().empty());
}

namespace {


// A host that gives no news of the stored addresses' reloads.
class HostWithoutAddressNews : public checkouttest::FakeModelHost {
public:
    platform::Subscription observeAddresses(std::function<void()>) override { return {}; }
};

}  // namespace

TEST_F(CheckoutAddressesTest, EveryChangeOfTheAddressesIsToldOnceWhetherOrNotTheHostTellsOfIt) {
    auto silentHost = std::make_shared<HostWithoutAddressNews>();
    const std::pair<const char*, checkouttest::FakeModelHost*> hosts[] = {{"telling host", &host}, {"silent host", silentHost.get()}};
    for (const auto& [hostName, fake] : hosts) {
        auto checkout = fake == &host ? model : std::make_shared<CustomCheckoutModel>(silentHost);
        auto listener = std::make_shared<CountingAddressesListener>();
        auto listening = checkout->addAddressesListener(listener);
        auto added = newAddress("Site office", "Rapperswil");
        auto deliveredAgain = [&] {
            checkout->updateAddresses({addressesSoapAddress({0x0A, "A", "Street", "1", "8000", "Town"}),
                                       addressesSoapAddress({0x0B, "B", "Street", "2", "8000", "Town"})});
        };
        auto changeFirst = [&] {
            auto changed = checkout->addresses().front()->copy();
            changed->postalAddress()->streetNumber = "14";
            checkout->storeAddress(changed);
        };
        auto sendAdded = [&] {
            checkout->setSelectedDeliveryAddressId(idOf(*added));
            auto order = std::make_shared<webservice::types_Order>();
            order->setName("DEMO-1");
            checkout->finalizeWithSoapOrder(order);
        };
        auto addAndDelete = [&] {
            auto other = newAddress("Depot", "Uster");
            checkout->storeAddress(other);
            EXPECT_EQ(listener->notices, 1) << hostName;
            listener->notices = 0;
            checkout->deleteAddress(other);
        };
        const std::pair<const char*, std::function<void()>> changes[] = {
            {"the delivery information", deliveredAgain},
            {"an address added here", [&] { checkout->storeAddress(added); }},
            {"a shop's address changed here", changeFirst},
            {"the added address sent with an order", sendAdded},
            {"the changed shop's address deleted", [&] { checkout->deleteAddress(checkout->addresses().front()); }},
            {"a shop's address deleted", [&] { checkout->deleteAddress(checkout->addresses().front()); }},
            {"an address of this device added, then deleted", addAndDelete},
            {"a logout", [&] { fake->logout(); }},
        };
        for (const auto& [what, change] : changes) {
            listener->notices = 0;
            change();
            EXPECT_EQ(listener->notices, 1) << hostName << ": " << what;
        }
    }
}

// ---- The list

TEST_F(CheckoutAddressesTest, TheDeliveryListLeavesOutUndeliverableAddressesAndTicksTheRememberedOne) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"},
               {0x0B, "B", "Street", "2", "8000", "Town", false, true},
               {0x0C, "C", "Street", "3", "8000", "Town"}});
    host.setSelectedId(CheckoutModelHost::Selection::DeliveryAddress, SoapData{0x0C});
    auto list = showList();
    ASSERT_EQ(list->addresses().size(), 2u);
    EXPECT_EQ(list->tableViewMode(), 1);
    EXPECT_EQ(list->indexPath(), NSIndexPath::indexPathForRow(1, 0));
    EXPECT_EQ(list->tableView()->numberOfSections(), 1);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
    auto ticked = std::dynamic_pointer_cast<CheckoutAddressTableViewCellWithCheckMark>(
        list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0)));
    ASSERT_NE(ticked, nullptr);
    EXPECT_EQ(ticked->label()->text(), "C\nStreet 3\n8000 Town");
    EXPECT_EQ(ticked->accessoryType(), platform::UITableViewCellAccessoryType(3));
    EXPECT_EQ(list->titleLabel()->text(), CheckoutFormLook::localized("delivery_address"));
    EXPECT_EQ(rightButtonTitle(list), CheckoutFormLook::localized("next"));

    // A tap ticks without storing; next stores the tick and goes on.
    list->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(list->addressId(), SoapData{0x0A});
    EXPECT_EQ(model->selectedDeliveryAddressId(), SoapData{0x0C});
    list->nextButtonAction();
    EXPECT_EQ(model->selectedDeliveryAddressId(), SoapData{0x0A});
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 1"});
}

// A name too long for one line wraps, and its row grows: the street and the town, which tell the addresses apart,
// stay in sight, in the list to choose from and in its editing mode alike.
TEST_F(CheckoutAddressesTest, ALongNameWrapsAndKeepsTheStreetAndTownInSight) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"},
               {0x0B, "Baustellenbüro Nord-Süd & Partner Generalunternehmung AG Zweigniederlassung Ostschweiz", "Seestrasse",
                "3", "8640", "Rapperswil-Jona"}});
    auto list = showList();
    for (int mode : {1, 2}) {
        if (mode == 2) list->editButtonAction();
        platform::RunLoop::main()->runFor(platform::Clock::fromSeconds(1));
        ASSERT_EQ(list->tableViewMode(), mode);
        auto table = list->tableView();
        table->layoutIfNeeded();
        const long section = mode == 2 ? 1 : 0;  // editing puts the add row first
        auto shortRow = std::dynamic_pointer_cast<CheckoutAddressTableViewCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, section)));
        auto longRow = std::dynamic_pointer_cast<CheckoutAddressTableViewCell>(
            table->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(1, section)));
        ASSERT_NE(shortRow, nullptr) << "mode " << mode;
        ASSERT_NE(longRow, nullptr) << "mode " << mode;
        EXPECT_GT(longRow->frame().size.height, shortRow->frame().size.height) << "mode " << mode;
        auto drawn = platform::TextLayout::make(longRow->label()->text(), *longRow->label()->font(),
                                                longRow->label()->bounds().size, platform::NSLineBreakMode::WordWrap);
        ASSERT_GE(drawn.lines.size(), 2u) << "mode " << mode;
        EXPECT_EQ(drawn.lines[drawn.lines.size() - 2].text, "Seestrasse 3") << "mode " << mode;
        EXPECT_EQ(drawn.lines.back().text, "8640 Rapperswil-Jona") << "mode " << mode;
        for (const auto& cut : platform::unfittedTexts(*window)) ADD_FAILURE() << "mode " << mode << ": " << cut;
    }
}

TEST_F(CheckoutAddressesTest, WithoutARememberedAddressTheFirstIsTickedAndNextOfferedAtOnce) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}, {0x0B, "B", "Street", "2", "8000", "Town", false, true}});
    host.setSelectedId(CheckoutModelHost::Selection::DeliveryAddress, SoapData{0x77});  // no longer listed
    auto list = showList();
    EXPECT_EQ(list->addressId(), SoapData{0x0A});
    EXPECT_EQ(list->indexPath(), NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(rightButtonTitle(list), CheckoutFormLook::localized("next"));
}

TEST_F(CheckoutAddressesTest, EditThenDoneKeepsTheTickAndDeletingTheTickedOneTicksTheFirst) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}, {0x0B, "B", "Street", "2", "8000", "Town"},
               {0x0C, "C", "Street", "3", "8000", "Town", true}});
    host.setSelectedId(CheckoutModelHost::Selection::DeliveryAddress, SoapData{0x0B});
    auto list = showList();
    EXPECT_EQ(toolbarTitles(list), (std::vector<std::string>{CheckoutFormLook::localized("abort"), CheckoutFormLook::localized("edit")}));
    list->editButtonAction();
    EXPECT_EQ(list->tableViewMode(), 2);
    EXPECT_EQ(list->titleLabel()->text(), CheckoutFormLook::localized("change_delivery_address"));
    advance(CheckoutAddressListViewController::kReloadDelay);
    // Editing: the add row in a section of its own, the addresses below; the read-only one cannot be deleted.
    ASSERT_EQ(list->tableView()->numberOfSections(), 2);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 1);
    EXPECT_EQ(list->tableView()->numberOfRowsInSection(1), 3);
    EXPECT_NE(std::dynamic_pointer_cast<CheckoutAddTableViewCell>(
                  list->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0))), nullptr);
    EXPECT_EQ(list->addressAtIndexPath(NSIndexPath::indexPathForRow(0, 1))->person()->name, "A");
    EXPECT_EQ(list->editingStyleForRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(0, 1)),
              platform::UITableViewCellEditingStyle::Delete);
    EXPECT_EQ(list->editingStyleForRowAtIndexPath(*list->tableView(), NSIndexPath::indexPathForRow(2, 1)),
              platform::UITableViewCellEditingStyle::None);
    list->modifyActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(2, 1));  // read-only: nothing
    list->deleteActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(2, 1));
    EXPECT_TRUE(processor->moves.empty());

    list->doneButtonAction();
    advance(CheckoutAddressListViewController::kReloadDelay);
    EXPECT_EQ(list->tableViewMode(), 1);
    EXPECT_EQ(list->addressId(), SoapData{0x0B});

    // Deleting the ticked address: the model deletes it, the list hears of it and ticks the first.
    list->editButtonAction();
    list->deleteActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(1, 1));
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 16"});
    ASSERT_EQ(list->addresses().size(), 2u);
    list->doneButtonAction();
    EXPECT_EQ(list->addressId(), SoapData{0x0A});
    EXPECT_EQ(list->indexPath(), NSIndexPath::indexPathForRow(0, 0));
}

// The ticked address edited in its form: the form's save reaches the model while the form's state is current
// (as the flow stores it before going back). The list keeps its tick on the edited address, so the order goes
// to the address the list shows ticked, as edited; a new address saved so leaves the tick where it was.
TEST_F(CheckoutAddressesTest, AnAddressSavedInTheFormKeepsTheListsTick) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}, {0x0B, "B", "Street", "2", "8000", "Town"}});
    auto list = showList();
    list->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    list->nextButtonAction();
    ASSERT_EQ(model->selectedDeliveryAddressId(), SoapData{0x0B});
    list->editButtonAction();
    for (bool added : {false, true}) {
        SCOPED_TRACE(added);
        auto edited = added ? newAddress("C", "Bern") : list->addresses()[1]->copy();
        edited->postalAddress()->streetNumber = "5";
        processor->processorStack().setState(P::kStateAddressForm);
        model->storeAddress(edited);
        processor->processorStack().setState(P::kStateAddressList);
        list->viewWillAppear(false);
        list->doneButtonAction();
        EXPECT_EQ(list->addressId(), SoapData{0x0B});
        EXPECT_EQ(list->indexPath(), NSIndexPath::indexPathForRow(1, 0));
        ASSERT_EQ(list->addresses().size(), added ? 3u : 2u);
        EXPECT_EQ(list->addresses()[1]->postalAddress()->streetNumber, "5");
        list->nextButtonAction();
        EXPECT_EQ(model->selectedDeliveryAddressId(), SoapData{0x0B});
        ASSERT_NE(model->deliveryAddress(), nullptr);
        EXPECT_EQ(model->deliveryAddress()->postalAddress()->streetNumber(), "5");
        list->editButtonAction();
    }
}

TEST_F(CheckoutAddressesTest, AddingAndModifyingOpenTheFormForTheRightAddress) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}});
    auto list = showList();
    list->editButtonAction();
    model->setAddress(list->addresses().front());
    list->insertActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    EXPECT_EQ(model->address(), nullptr);
    list->selectActionFromRowAtIndexPath(NSIndexPath::indexPathForRow(0, 1));  // in editing mode: modify
    EXPECT_EQ(model->address(), list->addresses().front());
    EXPECT_EQ(processor->moves, (std::vector<std::string>{"next 15", "next 15"}));
}

TEST_F(CheckoutAddressesTest, NoAddressMeansEditingWhenAllowedElseNothingToChoose) {
    delivered({});
    auto list = showList();
    EXPECT_EQ(list->tableViewMode(), 2);
    EXPECT_FALSE(list->addressId());
    EXPECT_TRUE(list->canSelectAddresses());

    // Without "mayAddAdresses" and with only read-only addresses there is nothing to edit.
    useConfigBody("");
    list = showList();
    EXPECT_EQ(list->tableViewMode(), 0);
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);
    EXPECT_EQ(rightButtonTitle(list), "");
    delivered({{0x0A, "A", "Street", "1", "8000", "Town", true}});
    list = showList();
    EXPECT_EQ(list->tableViewMode(), 1);
    EXPECT_FALSE(list->canEditAddresses());
    EXPECT_EQ(toolbarTitles(list), std::vector<std::string>{CheckoutFormLook::localized("abort")});
}

TEST_F(CheckoutAddressesTest, InTheAddressManagementDoneClosesTheList) {
    processor->setWithCheckout(false);
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}});
    auto list = showList();
    EXPECT_EQ(list->tableViewMode(), 2);
    ASSERT_NE(list->navigationItem()->leftBarButtonItem(), nullptr);
    EXPECT_EQ(list->navigationItem()->leftBarButtonItem()->title(), CheckoutFormLook::localized("done"));
    processor->processorStack().setState(P::kStateAddressList);
    list->doneButtonAction();
    EXPECT_EQ(processor->state(), CommonProcessor::kNoState);
}

// ---- The form

TEST_F(CheckoutAddressesTest, ANewAddressIsAFreshCompanyAndSavingHandsItToTheFlow) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}});
    model->setAddress(nullptr);
    auto form = showForm();
    ASSERT_NE(form->address(), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<RJuristicPerson>(form->address()->person()), nullptr);
    EXPECT_TRUE(ZDRIdGenerator::isLocalId(form->address()->id_()));  // made here: the shop's lists cannot name it by chance
    EXPECT_FALSE(model->isLocalAddress(idOf(*form->address())));
    EXPECT_EQ(form->titleLabel()->text(), CheckoutFormLook::localized("address"));
    EXPECT_EQ(form->numberOfSections(), 1);
    EXPECT_EQ(form->numberOfRows(0), 8);

    // Name, ZIP and town must be filled; the country has no choices and passes.
    EXPECT_FALSE(form->dataIsOk());
    form->saveButtonAction();
    EXPECT_TRUE(processor->moves.empty());
    writeRow(form, 0, "Site office");
    writeRow(form, 1, "Logistics");
    writeRow(form, 4, "8640");
    writeRow(form, 5, "Rapperswil");
    form->saveButtonAction();
    EXPECT_EQ(processor->moves, std::vector<std::string>{"next 1"});
    ASSERT_EQ(model->address(), form->address());
    EXPECT_EQ(std::dynamic_pointer_cast<RJuristicPerson>(model->address()->person())->department, "Logistics");
    EXPECT_EQ(model->address()->postalAddress()->countryCode, std::nullopt);
}

// A stored address holds each text up to 255 bytes: a longer typed one is refused at the form, naming its row,
// and stays as typed; nothing goes on to be stored cut. The longest goes on whole. The refused street is drawn
// (<build>/pictures/screens/address-text-too-long.png).
TEST_F(CheckoutAddressesTest, ATextLongerThanAStoredAddressHoldsIsRefusedAtTheFormAsTyped) {
    platform::TextMeasurer::setCurrent(platform::TextMeasurer::pango());
    struct Restore {
        ~Restore() { platform::TextMeasurer::setCurrent(platform::TextMeasurer::fixed()); }
    } restore;
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}});
    model->setAddress(nullptr);
    auto form = showForm();
    auto rowOf = [&](long row) { return form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)); };
    auto write = [&](long row, const std::string& text) {
        auto record = rowOf(row);
        ASSERT_TRUE(CheckoutKeyPath::write(record.target, record.keyPath, text)) << record.keyPath;
    };
    auto read = [&](long row) { auto record = rowOf(row); return CheckoutKeyPath::read(record.target, record.keyPath).toString(); };
    write(0, "Site office");
    write(4, "8640");
    write(5, "Rapperswil");
    std::string umlauts;  // "ä", two bytes each
    for (int i = 0; i < 64; ++i) umlauts += "\xC3\xA4";
    const std::string longest = std::string(127, 'a') + umlauts;  // 255 bytes
    const std::string tooLong = std::string(128, 'a') + umlauts;  // 256 bytes
    struct Case {
        long row;
        const char* label;
    } cases[] = {{2, "Street"}, {0, "Name"}, {1, "Department"}, {3, "Number"}, {4, "Postcode"}, {5, "Town"}, {7, "Phone"}};
    for (const auto& c : cases) {
        const std::string before = read(c.row);
        write(c.row, tooLong);
        if (c.row == 2) form->tableView()->reloadData();  // the picture shows the texts as typed
        platform::UIAlertBase::clearHistory();
        form->saveButtonAction();
        EXPECT_TRUE(processor->moves.empty()) << c.label;
        ASSERT_FALSE(platform::UIAlertBase::history().empty()) << c.label;
        EXPECT_EQ(platform::UIAlertBase::history().back().title, "Invalid input");
        EXPECT_EQ(checkouttest::lastAlertMessage(), std::string("The entry for “") + c.label +
                                                        "” is too long to be stored with the address. Please shorten it.");
        EXPECT_EQ(read(c.row), tooLong) << c.label;  // the typed text stays for the user to shorten
        EXPECT_EQ(model->address(), nullptr) << c.label;
        if (c.row == 2) {
            window->layoutIfNeeded();
            ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/address-text-too-long.png"));
        }
        platform::UIAlertBase::dismissAllSilently();
        write(c.row, before.empty() ? longest : before);
    }
    for (long row : {1, 2, 3, 7}) write(row, longest);
    form->saveButtonAction();
    ASSERT_EQ(processor->moves, std::vector<std::string>{"next 1"});
    ASSERT_NE(model->address(), nullptr);
    EXPECT_EQ(model->address()->postalAddress()->street, longest);
    EXPECT_EQ(model->address()->person()->phone, longest);

    // A text no row shows (an e-mail taken from a contact) is refused as well, in general words.
    processor->moves.clear();
    model->address()->person()->eMail = tooLong;
    checkouttest::dismissSteps(navigation);
    form = showForm();
    platform::UIAlertBase::clearHistory();
    form->saveButtonAction();
    EXPECT_TRUE(processor->moves.empty());
    EXPECT_EQ(checkouttest::lastAlertMessage(), "An entry of the address is too long to be stored. Please shorten it.");
    platform::UIAlertBase::dismissAllSilently();
}

TEST_F(CheckoutAddressesTest, EditingChangesACopyAndAPrivatePersonHasNoDepartment) {
    delivered({{0x0A, "A", "Street", "1", "8000", "Town"}});
    auto natural = std::make_shared<RNaturalPerson>();
    natural->name = "Kim";
    auto stored = model->addresses().front();
    stored->setPerson(natural);
    model->setAddress(stored);
    auto form = showForm();
    auto name = form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0));
    CheckoutKeyPath::write(name.target, name.keyPath, "Kim Lee");
    EXPECT_EQ(stored->person()->name, "Kim");
    auto department = form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(1, 0));
    EXPECT_TRUE(CheckoutKeyPath::read(department.target, department.keyPath).isNone());
    CheckoutKeyPath::write(department.target, department.keyPath, "Sales");
    EXPECT_TRUE(CheckoutKeyPath::read(department.target, department.keyPath).isNone());
    form->backButtonAction();
    EXPECT_EQ(model->address(), stored);
    EXPECT_EQ(stored->person()->name, "Kim");
}

// Saving writes what the form shows; every field it does not show, or offers no choice for, keeps its value,
// up to the address an order sends.
TEST_F(CheckoutAddressesTest, ChangingOneFieldKeepsEveryOtherFieldUpToTheSentAddress) {
    delivered({{0x0A, "Demo User", "Bahnhofstrasse", "12", "8001", "Zürich", false, false, "demo@example.com", "044 123 45 67"}});
    auto stored = model->addresses().front();
    auto company = std::make_shared<RJuristicPerson>();
    company->name = "Demo AG";
    company->companyNameAttribute = "Werkzeuge";
    company->department = "Einkauf";
    company->eMail = "demo@example.com";
    company->phone = "044 123 45 67";
    company->fax = "044 123 45 68";
    stored->setPerson(company);
    stored->postalAddress()->poBox = "Postfach 12";
    stored->postalAddress()->countryCode = "CH";
    model->setAddress(stored);
    auto form = showForm();  // no country list: the country row shows the kept country, its only choice
    ASSERT_EQ(form->countryItems().size(), 1u);
    EXPECT_EQ(form->countryCode(), "CH");
    auto town = form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(5, 0));
    ASSERT_EQ(town.keyPath, "postalAddress.town");
    ASSERT_TRUE(CheckoutKeyPath::write(town.target, town.keyPath, "Winterthur"));
    form->saveButtonAction();
    ASSERT_EQ(processor->moves, std::vector<std::string>{"next 1"});
    model->storeAddress(model->address());  // what the flow does next

    model->setSelectedDeliveryAddressId(SoapData{0x0A});
    auto sent = model->deliveryAddress();
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(sent->postalAddress(), nullptr);
    EXPECT_EQ(sent->postalAddress()->town(), "Winterthur");
    EXPECT_EQ(sent->postalAddress()->countryCode(), "CH");
    EXPECT_EQ(sent->postalAddress()->street(), "Bahnhofstrasse");
    EXPECT_EQ(sent->postalAddress()->streetNumber(), "12");
    EXPECT_EQ(sent->postalAddress()->postOfficeBox(), "Postfach 12");
    EXPECT_EQ(sent->postalAddress()->zip(), "8001");
    ASSERT_NE(sent->person(), nullptr);
    EXPECT_EQ(sent->person()->name(), "Demo AG");
    EXPECT_EQ(sent->person()->eMail(), "demo@example.com");
    EXPECT_EQ(sent->person()->phone(), "044 123 45 67");
    EXPECT_EQ(sent->person()->fax(), "044 123 45 68");
    auto kept = std::dynamic_pointer_cast<RJuristicPerson>(model->addresses().front()->person());
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->companyNameAttribute, "Werkzeuge");
    EXPECT_EQ(kept->department, "Einkauf");

    // With a country list the choice made is written.
    model->setAddressValues({}, {"CH", "DE"});
    model->setAddress(model->addresses().front());
    checkouttest::dismissSteps(navigation);
    processor->moves.clear();
    form = showForm();
    form->setCountryCode("DE");
    form->saveButtonAction();
    ASSERT_EQ(processor->moves, std::vector<std::string>{"next 1"});
    EXPECT_EQ(model->address()->postalAddress()->countryCode, "DE");
}

TEST_F(CheckoutAddressesTest, CountriesAreNamedInTheLanguageAndSortedWithSwitzerlandFirst) {
    model->setAddressValues({"MR", "MS"}, {"DE", "CH", "AT"});
    auto edited = newAddress("Kim", "Bern");
    edited->postalAddress()->countryCode = "AT";
    model->setAddress(edited);
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    auto form = showForm();
    std::vector<std::string> names;
    for (const auto& item : form->countryItems()) names.push_back(item->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Schweiz", "Deutschland", "Österreich"}));
    EXPECT_EQ(form->countryCode(), "AT");
    EXPECT_EQ(form->genderItems().size(), 2u);
    EXPECT_EQ(platform::localizedCountryName("ch", "fr"), "Suisse");
    EXPECT_EQ(platform::localizedCountryName("Q!", "de"), "Q!");
}

// The country an address keeps (and sends) is what its form shows, also when the shop sends no list of
// countries or one without it: never an empty mandatory "country" row over a kept "CH".
TEST_F(CheckoutAddressesTest, TheKeptCountryIsShownWhateverTheShopsList) {
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    struct Case {
        std::vector<std::string> list;
        std::vector<std::string> names;
    };
    const Case cases[] = {{{}, {"Schweiz"}}, {{"DE", "AT"}, {"Schweiz", "Deutschland", "Österreich"}}, {{"ch"}, {"Schweiz"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.size());
        model->setAddressValues({}, c.list);
        auto edited = newAddress("Kim", "Bern");
        edited->postalAddress()->countryCode = "CH";
        model->setAddress(edited);
        checkouttest::dismissSteps(navigation);
        auto form = showForm();
        std::vector<std::string> names;
        for (const auto& item : form->countryItems()) names.push_back(item->name());
        EXPECT_EQ(names, c.names);
        ASSERT_TRUE(form->countryCode());
        EXPECT_TRUE(*form->countryCode() == "CH" || *form->countryCode() == "ch");
    }
}

// A new address and the shop's list of countries: none leaves a country row that no tap can fill, so it asks for
// nothing (no "required" over it) and the address is saved without a country; one country is the only answer and
// fills the row; two leave the choice to the user, who must make it.
TEST_F(CheckoutAddressesTest, TheCountryRowAsksOnlyWhatTheShopsListLetsTheUserAnswer) {
    struct Case {
        std::vector<std::string> list;
        const char* placeholder;
        const char* shown;
        bool saved;
        std::optional<std::string> country;
    };
    const Case cases[] = {{{}, "", "", true, std::nullopt},
                          {{"DE"}, "required", "Germany", true, "DE"},
                          {{"DE", "AT"}, "required", "", false, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list.size());
        processor->moves.clear();
        model->setAddressValues({}, c.list);
        model->setAddress(nullptr);
        checkouttest::dismissSteps(navigation);
        auto form = showForm();
        writeRow(form, 0, "Site office");
        writeRow(form, 4, "8640");
        writeRow(form, 5, "Rapperswil");
        form->tableView()->reloadData();
        window->layoutIfNeeded();
        auto row = std::dynamic_pointer_cast<CheckoutChooserTableViewCell>(
            form->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(6, 0)));
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->label()->text(), "Country");
        EXPECT_EQ(row->textField()->placeholder(), c.placeholder);
        EXPECT_EQ(row->textField()->text(), c.shown);
        EXPECT_EQ(row->label()->font()->isBold(), CheckoutFormLook::labelFont(true)->isBold() && !c.list.empty());
        EXPECT_NE(CheckoutFormLook::labelFont(true)->isBold(), CheckoutFormLook::labelFont(false)->isBold());
        if (c.list.empty()) {
            window->layoutIfNeeded();
            ASSERT_TRUE(window->snapshotImage()->writePNG(screenstest::pictureDir() + "/address-no-country-list.png"));
        }
        form->saveButtonAction();
        EXPECT_EQ(processor->moves.size(), c.saved ? 1u : 0u);
        if (c.saved) {
            ASSERT_NE(model->address(), nullptr);
            EXPECT_EQ(model->address()->postalAddress()->countryCode, c.country);
        }
    }
}

// Country names are in the language of the string tables and sorted as its readers sort them: an initial with
// an accent or umlaut stands among its letter, not after "Z" as their bytes would put it; CH leads.
TEST_F(CheckoutAddressesTest, CountryNamesAreSortedForTheirLanguage) {
    model->setAddressValues({}, {"PL", "AT", "NL", "CH", "EG", "ES", "DE"});
    struct Case {
        const char* language;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"de", {"Schweiz", "Ägypten", "Deutschland", "Niederlande", "Österreich", "Polen", "Spanien"}},
        {"fr", {"Suisse", "Allemagne", "Autriche", "Égypte", "Espagne", "Pays-Bas", "Pologne"}},
        {"en", {"Switzerland", "Austria", "Egypt", "Germany", "Netherlands", "Poland", "Spain"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ZDRLocalization::sharedLocalization().setLocaleIdentifier(c.language);
        model->setAddress(newAddress("Kim", "Bern"));
        checkouttest::dismissSteps(navigation);
        auto form = showForm();
        std::vector<std::string> names;
        for (const auto& item : form->countryItems()) names.push_back(item->name());
        EXPECT_EQ(names, c.names);
    }
    EXPECT_LT(platform::compareCountryNames("\xC3\x96sterreich", "Polen", "de"), 0);
    EXPECT_GT(platform::compareCountryNames("Polen", "\xC3\x96sterreich", "de"), 0);
    EXPECT_EQ(platform::compareCountryNames("Polen", "Polen", "de"), 0);
}

// The salutations read in the language of the string tables; an entry they do not know shows as sent, an empty
// one is left out, and the address's own salutation stays shown and kept when the shop's list lacks it.
TEST_F(CheckoutAddressesTest, SalutationsAreNamedAndTheAddresssOwnOneIsKept) {
    model->setAddressValues({"MR", "MS", "", "DR"}, {});
    auto natural = newAddress("Kim", "Bern");
    auto person = std::make_shared<RNaturalPerson>();
    person->name = "Kim";
    person->prefix = "PROF";
    natural->setPerson(person);
    model->setAddress(natural);
    auto form = showForm();
    std::vector<std::string> names;
    for (const auto& item : form->genderItems()) names.push_back(item->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Mr", "Ms", "DR", "PROF"}));
    EXPECT_EQ(form->gender(), "PROF");
    form->saveButtonAction();
    ASSERT_NE(model->address(), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<RNaturalPerson>(model->address()->person())->prefix, "PROF");

    processor->moves.clear();
    checkouttest::dismissSteps(navigation);
    form = showForm();
    form->formValues()->setValueForKeyPath(platform::Value("MS"), "gender");
    form->saveButtonAction();
    EXPECT_EQ(std::dynamic_pointer_cast<RNaturalPerson>(model->address()->person())->prefix, "MS");
}

TEST_F(CheckoutAddressesTest, AnAddressBookImportFillsTheFieldsAndACancelPutsTheAddressBack) {
    using namespace platform;
    model->setAddressValues({}, {"CH", "DE"});
    auto edited = newAddress("Old name", "Old town");
    edited->postalAddress()->streetNumber = "7";
    model->setAddress(edited);
    auto form = showForm();
    EXPECT_EQ(form->desiredAddressBookProperties(),
              (std::vector<ABPropertyID>{kABPersonOrganizationProperty, kABPersonDepartmentProperty,
                                         kABPersonAddressProperty, kABPersonEmailProperty, kABPersonPhoneProperty}));
    form->takeFromAddressBookButtonAction();
    ASSERT_NE(form->keepAddress(), nullptr);
    ASSERT_NE(form->presentedViewController(), nullptr);
    EXPECT_EQ(form->address()->person()->name, "");
    EXPECT_EQ(form->address()->postalAddress()->streetNumber, "7");  // stays

    auto picker = ZDRContactPickerController::make();
    Value::Dictionary postal{{kABPersonAddressStreetKey, "Hinterhof\nBahnhofstrasse 12"},
                             {kABPersonAddressZIPKey, "8001"},
                             {kABPersonAddressCityKey, "Zürich"},
                             {CheckoutAddressDetailViewController::kAddressCountryCodeKey, "ch"}};
    form->contactPickerDidSelectValue(*picker, "Kim", kABPersonFirstNameProperty);  // a company has none
    form->contactPickerDidSelectValue(*picker, "Lee", kABPersonLastNameProperty);
    form->contactPickerDidSelectValue(*picker, "Lee & Partner", kABPersonOrganizationProperty);
    form->contactPickerDidSelectValue(*picker, Value(postal), kABPersonAddressProperty);
    form->contactPickerDidSelectValue(*picker, "+41 79", kABPersonPhoneProperty);
    const auto& address = *form->address();
    EXPECT_EQ(address.person()->name, "Lee");
    EXPECT_EQ(std::dynamic_pointer_cast<RJuristicPerson>(address.person())->companyNameAttribute, "Lee & Partner");
    EXPECT_EQ(address.postalAddress()->street, "Hinterhof Bahnhofstrasse 12");
    EXPECT_EQ(address.postalAddress()->zip, "8001");
    EXPECT_EQ(address.postalAddress()->countryCode, "CH");
    EXPECT_EQ(form->countryCode(), "CH");
    EXPECT_EQ(address.person()->phone, "+41 79");
    EXPECT_EQ(address.person()->eMail, std::nullopt);  // the contact had none: cleared
    form->contactPickerDidFinish(*picker);
    EXPECT_EQ(form->keepAddress(), nullptr);

    // A second import, cancelled: everything as before it.
    form->takeFromAddressBookButtonAction();
    form->contactPickerDidSelectValue(*picker, "Someone", kABPersonLastNameProperty);
    form->contactPickerDidCancel(*picker);
    EXPECT_EQ(form->address()->person()->name, "Lee");
    EXPECT_EQ(form->address()->postalAddress()->street, "Hinterhof Bahnhofstrasse 12");
    EXPECT_EQ(edited->person()->name, "Old name");  // the model's address was never touched
}

// The shop's checkout sends no list of countries: a contact's country still fills "Land" (any country's code),
// is kept with the address and goes back when the import is cancelled; a code that names no country fills nothing.
TEST_F(CheckoutAddressesTest, AContactsCountryFillsTheFormWithoutAListOfTheShops) {
    using namespace platform;
    ZDRLocalization::sharedLocalization().setLocaleIdentifier("de");
    model->setAddressValues({}, {});
    auto edited = newAddress("Kim", "Bern");
    edited->postalAddress()->countryCode = "DE";
    model->setAddress(edited);
    auto form = showForm();
    auto picker = ZDRContactPickerController::make();
    auto names = [&] {
        std::vector<std::string> shown;
        for (const auto& item : form->countryItems()) shown.push_back(item->name());
        return shown;
    };
    const struct {
        const char* contactCode;
        std::optional<std::string> kept;
    } cases[] = {{"ch", "CH"}, {"AT", "AT"}, {"xx", std::nullopt}, {"Switzerland", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contactCode);
        form->takeFromAddressBookButtonAction();
        Value::Dictionary postal{{kABPersonAddressStreetKey, "Bahnhofstrasse 12"},
                                 {kABPersonAddressZIPKey, "8001"},
                                 {kABPersonAddressCityKey, "Zürich"},
                                 {CheckoutAddressDetailViewController::kAddressCountryCodeKey, c.contactCode}};
        form->contactPickerDidSelectValue(*picker, Value(postal), kABPersonAddressProperty);
        EXPECT_EQ(form->address()->postalAddress()->countryCode, c.kept);
        if (c.kept) {
            EXPECT_EQ(form->countryCode(), c.kept);
        }
        form->contactPickerDidFinish(*picker);
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"Schweiz", "Deutschland", "Österreich"}));  // Switzerland first

    // Cancelled: the address and the form's country are as before the import.
    form->takeFromAddressBookButtonAction();
    form->contactPickerDidSelectValue(*picker, Value(Value::Dictionary{{CheckoutAddressDetailViewController::kAddressCountryCodeKey, "ch"}}),
                                      kABPersonAddressProperty);
    EXPECT_EQ(form->countryCode(), "CH");
    form->contactPickerDidCancel(*picker);
    EXPECT_EQ(form->address()->postalAddress()->countryCode, std::nullopt);
    EXPECT_EQ(form->countryCode(), std::nullopt);
}

// A shop that delivers to one country: a contact's card without a country takes that one, as a new address does;
// a card of another country leaves the row for the user to fill (it is not overwritten with the shop's).
TEST_F(CheckoutAddressesTest, AContactWithoutACountryTakesTheShopsOnlyOne) {
    using namespace platform;
    model->setAddressValues({}, {"CH"});
    model->setAddress(nullptr);
    auto form = showForm();
    ASSERT_EQ(form->countryCode(), "CH");
    auto picker = ZDRContactPickerController::make();
    const struct {
        const char* contactCode;  // none: the card names no country
        std::optional<std::string> kept;
    } cases[] = {{nullptr, "CH"}, {"de", std::nullopt}, {"ch", "CH"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contactCode ? c.contactCode : "none");
        form->takeFromAddressBookButtonAction();
        Value::Dictionary postal{{kABPersonAddressZIPKey, "8001"}, {kABPersonAddressCityKey, "Zürich"}};
        if (c.contactCode) postal[CheckoutAddressDetailViewController::kAddressCountryCodeKey] = c.contactCode;
        form->contactPickerDidSelectValue(*picker, Value(postal), kABPersonAddressProperty);
        form->contactPickerDidFinish(*picker);
        EXPECT_EQ(form->address()->postalAddress()->countryCode, c.kept);
        EXPECT_EQ(form->countryCode(), c.kept);
    }
}

TEST_F(CheckoutAddressesTest, TheGenericFormShowsCompanyOrPersonSections) {
    auto form = show<CheckoutAddressDetailViewController>(P::kStateAddressForm);
    EXPECT_EQ(form->numberOfSections(), 4);
    EXPECT_EQ(form->titleForHeader(0), CheckoutFormLook::localized("company"));
    EXPECT_EQ(form->numberOfRows(0), 3);
    EXPECT_EQ(form->numberOfRows(2), 6);
    EXPECT_EQ(form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(5, 2)).keyPath, "countryCode");
    auto natural = newAddress("Kim", "Bern");
    natural->setPerson(std::make_shared<RNaturalPerson>());
    model->setAddress(natural);
    form = show<CheckoutAddressDetailViewController>(P::kStateAddressForm);
    EXPECT_EQ(form->numberOfSections(), 3);
    EXPECT_EQ(form->titleForHeader(0), CheckoutFormLook::localized("person"));
    EXPECT_EQ(form->cellConfigurationForRowAtIndexPath(NSIndexPath::indexPathForRow(2, 0)).keyPath, "person.firstName");
}
