// Publishing to the social network: what the client would be asked for an article and for anything else, and no
// handler without an application id.
#include "model/AggregateArticle.h"
#include "screens/info/FacebookHandler.h"
#include "screens/info/InfoTestSupport.h"

using namespace platform;

namespace {

// Drives FacebookHandler against a configuration body written by the test and reads back what its
// SocialNetworkClient recorded. Each test sets the configuration first, because forConfiguredApp
// decides from it whether there is a handler, then publishes an object and looks at the recorded
// requests and dialogs. An article leads to a permission request and a filled feed dialog, a plain
// Object to a dialog with the prompt alone.
class FacebookHandlerTest : public infotest::InfoTest {};

TEST_F(FacebookHandlerTest, AnArticleGoesToTheFeedDialogWithItsNameAndTheShopsAddress) {
    useConfigBody(R"(<string name="facebookAppId" value="12345"/><string name="facebookShareURL" value="https://demo.ch"/>)");
    auto handler = FacebookHandler::forConfiguredApp();
    ASSERT_TRUE(handler);
    EXPECT_EQ(handler->client()->appId(), "12345");
    handler->publish(AggregateArticle::make(7));
    const auto& client = *handler->client();
    ASSERT_EQ(client.requests().size(), 1u);
    EXPECT_EQ(client.requests()[0].method, "facebook.users.hasAppPermission");
    EXPECT_EQ(client.requests()[0].httpMethod, "GET");
    EXPECT_EQ(client.requests()[0].parameters, (SocialNetworkClient::Parameters{{"ext_perm", "publish_stream"}}));
    ASSERT_EQ(client.dialogs().size(), 1u);
    const auto& feed = client.dialogs()[0];
    EXPECT_EQ(feed.name, "feed");
    EXPECT_EQ(feed.parameters.at("user_message_prompt"), "Tell your friends about it");
    // Link and picture both take the value of facebookShareURL.
    EXPECT_EQ(feed.parameters.at("link"), "https://demo.ch");
    EXPECT_EQ(feed.parameters.at("picture"), "https://demo.ch");
    // Only the presence of these two is checked; their texts are left open.
    EXPECT_TRUE(feed.parameters.count("name"));
    EXPECT_TRUE(feed.parameters.count("description"));
    handler->client()->completeDialog(false);  // cancelled: nothing to show
}

TEST_F(FacebookHandlerTest, AnythingElseGetsOnlyThePromptAndNoAppIdNoHandler) {
    useConfigBody(R"(<string name="facebookAppId" value="12345"/>)");
    auto handler = FacebookHandler::forConfiguredApp();
    ASSERT_TRUE(handler);
    handler->publish(std::make_shared<Object>());
    ASSERT_EQ(handler->client()->dialogs().size(), 1u);
    // The whole map is compared, so a name or link added for something that is no article would
    // fail here.
    EXPECT_EQ(handler->client()->dialogs()[0].parameters,
              (SocialNetworkClient::Parameters{{"user_message_prompt", "Tell your friends about it"}}));

    useConfigBody("");
    EXPECT_FALSE(FacebookHandler::forConfiguredApp());
}

}  // namespace
