// The checkout model's account and address values: what an account or the shop's address values hand on to the
// user's lists, and what the model keeps of them.
#include <functional>
#include <gtest/gtest.h>
#include "CheckoutTestSupport.h"
#include "model/Order.h"
#include "model/RPaymentMethod.h"
#include "model/ShoppingList.h"
#include "model/RUser.h"
#include "model/UserListServices.h"
#include "model/UserRecordCoding.h"
#include "screens/DemoCatalogueFixture.h"
#include "screens/ScreensTestSupport.h"
#include "screens/checkout/CheckoutProcessor.h"
#include "screens/checkout/CustomCheckoutModel.h"

using webservice::SoapData;

namespace {

std::shared_ptr<webservice::types_Address> accountSoapAddress(uint8_t id) {
    auto address = std::make_shared<webservice::types_Address>();
    address->setId_(SoapData{id});
    return address;
}

std::shared_ptr<webservice::types_Order> soapOrder(const std::string& name) {
    auto order = std::make_shared<webservice::types_Order>();
    order->setName(name);
    order->setId_(SoapData{uint8_t(name.back())});
    return order;
}

std::shared_ptr<webservice::types_Shoppinglist> soapList(const std::string& name) {
    auto list = std::make_shared<webservice::types_Shoppinglist>();
    list->setName(name);
    list->setId_(SoapData{9});
    return list;
}

std::shared_ptr<webservice::types_PaymentMethod> soapCard(const std::string& alias) {
    auto card = std::make_shared<webservice::types_CreditCard>();
    card->setId_(SoapData{4});
    card->setAlias(alias);
    return card;
}

class CheckoutAccountValuesTest : public screenstest::ScreensTest {
protected:
    std::shared_ptr<checkouttest::FakeModelHost> fakeHost = std::make_shared<checkouttest::FakeModelHost>();
    checkouttest::FakeModelHost& host = *fakeHost;
};

class CheckoutAccountValuesAppTest : public screenstest::DemoCatalogueFixture {};

}  // namespace

// Each list update hands on the converted entries without the missing ones; a list with nothing in it (or only
// missing entries) changes nothing.
TEST_F(CheckoutAccountValuesTest, ListUpdatesHandOnWhatConvertsAndIgnoreEmptyLists) {
    CheckoutModel model(fakeHost);
    struct Case {
        const char* what;
        std::function<void()> empty, onlyMissing, twoAndAMissing;
        std::function<size_t()> updates, lastSize;
    };
    const Case cases[] = {
        {"shopping lists", [&] { model.updateShoppingLists({}); }, [&] { model.updateShoppingLists({nullptr}); },
         [&] { model.updateShoppingLists({soapList("Weekly"), nullptr, soapList("Party")}); },
         [&] { return host.shoppingListUpdates.size(); }, [&] { return host.shoppingListUpdates.back().size(); }},
        {"orders", [&] { model.updateOrders({}); }, [&] { model.updateOrders({nullptr}); },
         [&] { model.updateOrders({soapOrder("A-1"), nullptr, soapOrder("A-2")}); },
         [&] { return host.orderUpdates.size(); }, [&] { return host.orderUpdates.back().size(); }},
        {"payment methods", [&] { model.updatePaymentMethods({}); }, [&] { model.updatePaymentMethods({nullptr}); },
         [&] { model.updatePaymentMethods({std::make_shared<webservice::types_PaymentMethod>(), nullptr, soapCard("Mine")}); },
         [&] { return host.paymentMethodUpdates.size(); }, [&] { return host.paymentMethodUpdates.back().size(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.empty();
        c.onlyMissing();
        EXPECT_EQ(c.updates(), 0u);
        c.twoAndAMissing();
        ASSERT_EQ(c.updates(), 1u);
        EXPECT_EQ(c.lastSize(), 2u);
    }
    // The entries are the records the messages make, in their order.
    EXPECT_EQ(host.shoppingListUpdates[0][1]->name(), "Party");
    EXPECT_EQ(host.orderUpdates[0][0]->name(), "A-1");
    auto card = std::dynamic_pointer_cast<RCreditCard>(host.paymentMethodUpdates[0][1]);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->alias, "Mine");
}

TEST_F(CheckoutAccountValuesTest, AddressValuesFillTheFormsChoicesAndHandOnThePaymentMethods) {
    CustomCheckoutModel model(fakeHost);
    webservice::types_AddressValues values;
    values.addGender("Frau");
    values.addGender("Herr");
    values.addCountries("CH");
    auto comment = std::make_shared<webservice::types_OrderComment>();
    comment->setName("Cost centre");
    values.addOrderComment(comment);
    values.addOrderComment(nullptr);
    values.addPaymentMethod(soapCard("Card"));
    model.updateAddressValues(values);

    EXPECT_EQ(model.genders(), (std::vector<std::string>{"Frau", "Herr"}));
    EXPECT_EQ(model.countryCodes(), std::vector<std::string>{"CH"});
    EXPECT_EQ(model.storedOrderCommentTemplates(), std::vector{comment});
    // The customer's remark step keeps its own reference field.
    ASSERT_EQ(model.orderCommentTemplates().size(), 1u);
    EXPECT_EQ(model.orderCommentTemplates()[0]->maxLength(), CustomCheckoutModel::kReferenceMaxLength);
    ASSERT_EQ(host.paymentMethodUpdates.size(), 1u);
    EXPECT_EQ(host.paymentMethodUpdates[0].size(), 1u);
}

TEST_F(CheckoutAccountValuesTest, AnAccountReplacesTheAddressesHandsOnItsListsAndSetsItsValues) {
    CustomCheckoutModel model(fakeHost);
    webservice::types_Account account;
    account.setInvoiceAddress(accountSoapAddress(1));
    account.addDeliveryAddresses(accountSoapAddress(2));
    account.addDeliveryAddresses(nullptr);
    account.addDeliveryAddresses(accountSoapAddress(3));
    account.addPaymentMethod(soapCard("Card"));
    account.addOrders(soapOrder("A-1"));
    account.addShoppinglists(soapList("Weekly"));
    account.setCustomerNumber(int64_t(9007199254740993));
    account.setRebatePoints(120);
    account.setUserText("Gold customer");
    account.setWarehouse(SoapData{7, 7});
    model.updateAccount(account);

    // The invoice address first, then the delivery addresses.
    ASSERT_EQ(host.storedAddresses.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i) EXPECT_EQ(host.storedAddresses[i]->id_().view(), std::string(1, char(i + 1)));
    EXPECT_EQ(host.paymentMethodUpdates.size(), 1u);
    EXPECT_EQ(host.orderUpdates.size(), 1u);
    EXPECT_EQ(host.shoppingListUpdates.size(), 1u);
    EXPECT_EQ(model.customerNumber(), 9007199254740993);
    EXPECT_EQ(model.rebatePoints(), 120);
    EXPECT_EQ(model.valueForKey("rebatePoints").toInt(), 120);  // the reduction rows read them by key
    EXPECT_EQ(model.userText(), "Gold customer");
    EXPECT_EQ(host.defaultWarehouseId, (SoapData{7, 7}));

    // An account with nothing in it: no addresses are the account's answer, but the lists it lacks and the
    // values it leaves out stay as they were.
    host.defaultWarehouseId.reset();
    model.updateAccount(webservice::types_Account());
    EXPECT_TRUE(host.storedAddresses.empty());
    EXPECT_EQ(host.paymentMethodUpdates.size() + host.orderUpdates.size() + host.shoppingListUpdates.size(), 3u);
    EXPECT_EQ(model.customerNumber(), 9007199254740993);
    EXPECT_EQ(model.rebatePoints(), 120);
    EXPECT_EQ(model.userText(), "Gold customer");
    EXPECT_FALSE(host.defaultWarehouseId);

    // The account's values are the user's: a logout forgets them.
    host.logout();
    EXPECT_FALSE(model.customerNumber());
    EXPECT_EQ(model.rebatePoints(), 0);
    EXPECT_FALSE(model.userText());
}

// Through the application, an account's lists reach the user's lists and its warehouse the remote user.
TEST_F(CheckoutAccountValuesAppTest, TheApplicationKeepsWhatAnAccountBrings) {
    launchSynced();
    // The checkout's own model, which the launch handed the application's services.
    auto processor = CheckoutProcessor::instance();
    ASSERT_TRUE(processor);
    auto& model = *processor->checkoutModel();
    webservice::types_Account account;
    account.addOrders(soapOrder("A-1"));
    account.addShoppinglists(soapList("Weekly"));
    account.addPaymentMethod(soapCard("Card"));
    account.setWarehouse(SoapData{7, 7});
    model.updateAccount(account);

    auto lists = delegate->screenServices().userLists();
    ASSERT_TRUE(lists);
    auto named = [](const auto& records, const std::string& name) {
        return std::any_of(records.begin(), records.end(), [&](const auto& record) { return record->name() == name; });
    };
    EXPECT_TRUE(named(lists->orders(), "A-1"));
    EXPECT_TRUE(named(lists->shoppingLists(), "Weekly"));
    auto cards = RCreditCard::creditCards(lists->paymentMethods());
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(std::static_pointer_cast<RCreditCard>(cards[0])->alias, "Card");
    ASSERT_TRUE(delegate->rUser());
    EXPECT_EQ(delegate->rUser()->defaultWarehouseId(), usercoding::dataOf(SoapData{7, 7}));
}
