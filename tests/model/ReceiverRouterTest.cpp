/*
 * Checks that loaded records reach the receiver method of their resource, and that the demo server
 * answers bulk and single requests as expected. The router test sends its results through the
 * shared router to a collector that notes the calls as text, so one comparison at the end covers
 * which calls came, in what order and with which values. Static assertions pin down that a
 * receiver without its error method stays abstract. The server test builds its expected answers
 * from the generated catalogue files.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <type_traits>

#include "Collector.h"
#include "DemoResourceServer.h"
#include "DemoShopCatalogue.h"
#include "engine/core/ZDRStorageError.h"
#include "model/ReceiverRouter.h"
#include "model/ResourceIds.h"
#include "model/StringRecord.h"

using namespace modeltest;

namespace {

// Stands in where no delivery is expected: for a resource without a route and for a receiver of
// another kind.
ZDRObjectPtr raw(const std::string& text) { return std::make_shared<RRawRecord>(ZDRData::copyOf(std::string_view(text))); }
ZDRObjectPtr routedArticle(const std::string& name) {
    RArticle::Fields fields;
    fields.name = name;
    return std::make_shared<RArticle>(fields);
}

// Uses EXPECT because ASSERT works only in functions returning void; a missing file is reported by
// name and gives an empty text.
std::string generatedFile(const std::string& relative) {
    std::ifstream in(demo::demoCatalogueDirectory() + "/" + relative, std::ios::binary);
    EXPECT_TRUE(in.good()) << relative;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ReceiverRouterTest, ResultsGoToTheMethodOfTheirResource) {
    auto router = ReceiverRouter::shared();
    auto c = std::make_shared<Collector>();
    auto recipient = ReceiverRouter::wrap(c);
    // Supplier departments reach department receivers; icons with arguments arrive by their plain id.
    router->resourceLoaded(kResourceSupplierDepartment, 1, ZDRIdent32::make(200),
                           std::make_shared<RDepartment>("sd", std::vector<uint32_t>{4}), false, recipient);
    router->resourceLoaded(kResourceIcon, 900, ZDRIdent32WithArgs::make(3, {{"x", "50"}, {"y", "50"}}),
                           std::make_shared<RImage>(ZDRData::copyOf(std::string_view("GIF89a"))), true,
                           recipient);
    router->resourceLoaded(kResourceArticleAlt, 1, ZDRIdent32::make(9), routedArticle("a"), false, recipient);
    // No route: nothing is called.
    router->resourceLoaded(kResourceUser, 4711, ZDRIdent32::make(0), raw("u"), false, recipient);
    router->resourceLoadFailed(kResourceUser, 4711, ZDRIdent32::make(0), storageFailure("x"), recipient);
    // A record of another class reaches the error method.
    router->resourceLoaded(kResourceArticle, 1, ZDRIdent32::make(4), std::make_shared<StringRecord>("text"), false,
                           recipient);
    // Bulk: errors by id, an empty follow-up list is none.
    ZDRObjectsByKey objects;
    objects.set(ZDRIdent32::make(1), std::make_shared<RStock>(uint32_t(3)));
    ZDRErrorByKey errors;
    errors.set(ZDRIdent32::make(2), makeStorageError(kZDRStorageErrorNotFound, "Resource not found"));
    // One id succeeded and one failed in the same answer, and both arrive in a single call.
    router->resourceLoadedBulk(kResourceStock, 1, objects, {}, errors, recipient);
    router->resourceLoadedBulk(kResourceStock, 1, objects, {ZDRIdent32::make(1)}, {}, recipient);
    // Eight calls leave six entries, since neither the result nor the failure of the user resource
    // has a route.
    EXPECT_EQ(c->calls(), (std::vector<std::string>{
                              "department 200 sd|1 articles",
                              "icon 3 image/gif 6 bytes (follow-up)",
                              "article 9 a||",
                              "article 4 error 100100",
                              "bulk stocks: 1=delivery state 3 2!100000 no follow-up",
                              "bulk stocks: 1=delivery state 3 follow-up 1",
                          }));
    // A receiver of another kind gets nothing (and nothing breaks).
    struct OnlyPrices : PriceReceiver {
        int calls = 0;
        void setPrice(const RecordPtr<RPrice>&, uint32_t, bool) override { ++calls; }
        void loadPriceError(const platform::ErrorPtr&, uint32_t) override { ++calls; }
    };
    // Both methods count, so an error delivered by mistake would show as well as a price.
    auto prices = std::make_shared<OnlyPrices>();
    router->resourceLoaded(kResourceArticle, 1, ZDRIdent32::make(4), raw("a"), false, ReceiverRouter::wrap(prices));
    EXPECT_EQ(prices->calls, 0);
}

// A receiver that lacks a method of its interface cannot be made: the load that would call it does not build.
struct ArticlesWithoutErrors : ArticleReceiver {
    void setArticle(const RecordPtr<RArticle>&, uint32_t, bool) override {}
};
static_assert(std::is_abstract_v<ArticlesWithoutErrors>);
// Adding this one override makes the class concrete, so the error method was all that kept it
// abstract.
struct CompleteArticles : ArticlesWithoutErrors {
    void loadArticleError(const platform::ErrorPtr&, uint32_t) override {}
};
static_assert(!std::is_abstract_v<CompleteArticles>);

TEST(DemoResourceServerTest, BulkAnswersAndBrokenRequests) {
    demo::DemoCatalogue catalogue = demo::DemoCatalogue::builtIn();
    // The keys travel in the body, so the query names no instanceId.
    demo::QueryParams params{{"resourceName", "STOCK"}, {"tenantId", "0"}, {"domainId", "1"}};
    // Two keys (u32 and an empty variant each): 5 is there, 9999 is not.
    std::string body("\x02\x00\x00\x00" "\x05\x00\x00\x00\x00" "\x0f\x27\x00\x00\x00", 14);
    // The body is a count of 2 and two keys of five bytes, 14 in all. 9999 is 0x270F, hence its
    // bytes 0f 27.
    auto answer = demo::answerBulkResource(catalogue, params, body);
    ASSERT_EQ(answer.status, 200);
    std::string stock = generatedFile("common/stock-5.bin");
    ASSERT_EQ(stock.size(), 14u);  // delivery state, flags, two warehouses
    // The answer repeats each key with a status byte. 0 is followed by the record's length, 14
    // (0e), and the record; 2 stands for the missing one and ends its entry. That makes 14 + 14 +
    // 6 = 34 bytes.
    std::string expected = std::string("\x02\x00\x00\x00" "\x05\x00\x00\x00\x00" "\x00" "\x0e\x00\x00\x00", 14) + stock +
                           std::string("\x0f\x27\x00\x00\x00" "\x02", 6);
    EXPECT_EQ(answer.body, expected);
    // In turn: too short for the count, cut one byte into the second key, one byte too many, and a
    // count of 2147483647 with no key behind it.
    for (const std::string& broken : {std::string("\x02\x00", 2), body.substr(0, 10), body + "x",
                                      std::string("\xff\xff\xff\x7f", 4)})
        EXPECT_EQ(demo::answerBulkResource(catalogue, params, broken).status, 400);
    // Leaving out the instanceId makes the request malformed and gives 400; the next one is
    // complete but names an unknown resource, which is 404.
    EXPECT_EQ(demo::answerResource(catalogue, {{"resourceName", "STOCK"}, {"domainId", "1"}}).status, 400);
    EXPECT_EQ(demo::answerResource(catalogue, {{"resourceName", "NONE"}, {"domainId", "1"}, {"instanceId", "1"}}).status,
              404);
    // The arguments x and y select the rendering whose file name ends in 50.
    auto icon = demo::answerResource(catalogue, {{"resourceName", "ICON"}, {"domainId", "900"}, {"instanceId", "2"},
                                                 {"x", "50"}, {"y", "50"}});
    EXPECT_EQ(icon.body, generatedFile("shared/icon-2-50.png"));
}

}  // namespace
