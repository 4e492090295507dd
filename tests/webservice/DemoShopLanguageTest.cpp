// The demo shop answers in the language of the shop a request names: German for the German shop, French for
// the French one, English for a shop it does not offer.
#include <gtest/gtest.h>
#include <regex>
#include "DemoServer.h"
#include "DemoSoapServices.h"

namespace {

const std::string kSoap = "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>";

// The delivery methods' names of the shop's answer to getDeliveryInformation, in a request naming the domain.
std::vector<std::string> deliveryMethods(demo::DemoSoapServices& shop, const std::string& domain) {
    auto login = shop.handle("login", "", kSoap + "<login><username>demo</username><password>demo-pass</password>"
                                                  "</login></soap:Body></soap:Envelope>");
    std::smatch session;
    EXPECT_TRUE(std::regex_search(login.body, session, std::regex("<LoginService:result>([^<]+)<")));
    std::string context = domain.empty() ? "" : "<requestContext tenantId=\"0\" domainId=\"" + domain + "\"/>";
    auto answer = shop.handle("checkout", "", kSoap + "<getDeliveryInformation>" + context + "<sessionId>" +
                                                  session[1].str() + "</sessionId></getDeliveryInformation>"
                                                  "</soap:Body></soap:Envelope>");
    std::vector<std::string> names;
    const std::regex method(" method=\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(answer.body.begin(), answer.body.end(), method); it != std::sregex_iterator(); ++it)
        names.push_back((*it)[1].str());
    return names;
}

}  // namespace

TEST(DemoShopLanguageTest, DeliveryMethodsAreNamedInTheLanguageOfTheRequestsShop) {
    demo::DemoServer server{demo::DemoCatalogue::builtIn()};
    auto& shop = server.soapServices();
    EXPECT_EQ(deliveryMethods(shop, "1"),
              (std::vector<std::string>{"Standard (2-3 Tage)", "Express (am nächsten Tag)", "Abholung im Geschäft"}));
    EXPECT_EQ(deliveryMethods(shop, "2"),
              (std::vector<std::string>{"Standard (2 à 3 jours)", "Express (le lendemain)", "Retrait en magasin"}));
    EXPECT_EQ(deliveryMethods(shop, "77"),
              (std::vector<std::string>{"Standard (2-3 days)", "Express (next day)", "Pick-up at the store"}));
    EXPECT_EQ(deliveryMethods(shop, "").size(), 3u);
}
