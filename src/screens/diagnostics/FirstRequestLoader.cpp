#include "screens/diagnostics/FirstRequestLoader.h"
#include "platform/MainLoop.h"
#include "platform/RunLoop.h"
#include "screens/diagnostics/SecondRequestLoaderWrapper.h"
#include "webservice/SyncRequestLoader.h"

using namespace webservice;

FirstRequestLoader::FirstRequestLoader(std::weak_ptr<ResponseHandler> handler, bool requestFails)
    : AsyncLoader(std::move(handler)), requestFails_(requestFails) {}

void FirstRequestLoader::onPreExecute() {
    bool fail = first_ && requestFails_;
    first_ = false;
    ++requests_;
    std::weak_ptr<AsyncLoader> weak = sharedLoader();
    platform::MainLoop::postDelayed(
        weak,
        [fail](AsyncLoader& self) {
            if (fail) self.onError(nullptr);
            else self.onPostExecute(nullptr);
        },
        platform::Clock::fromSeconds(kAnswerDelay));
    AsyncLoader::onPreExecute();
}

std::shared_ptr<AsyncLoader> FirstRequestLoader::wrappedLoaderWithResponseHandler(std::weak_ptr<ResponseHandler> handler,
                                                                                  bool firstRequestFails,
                                                                                  bool secondRequestFails,
                                                                                  bool thirdRequestFails,
                                                                                  uint32_t shopId) {
    auto sync = SyncRequestLoader::wrappedLoaderWithResponseHandler({}, shopId);
    return wrappedLoaderWithResponseHandler(std::move(handler), firstRequestFails, secondRequestFails,
                                            thirdRequestFails, std::move(sync));
}

std::shared_ptr<AsyncLoader> FirstRequestLoader::wrappedLoaderWithResponseHandler(
    std::weak_ptr<ResponseHandler> handler, bool firstRequestFails, bool secondRequestFails, bool thirdRequestFails,
    std::shared_ptr<AsyncLoader> successLoader) {
    auto a = std::make_shared<FirstRequestLoader>(handler, firstRequestFails);
    auto b = std::make_shared<SecondRequestLoader>(handler, secondRequestFails);
    auto c = std::make_shared<ThirdRequestLoader>(std::weak_ptr<ResponseHandler>(), thirdRequestFails);
    auto inner = SecondRequestLoaderWrapper::make<ThirdRequestLoaderWrapper>(b, c, nullptr);
    return SecondRequestLoaderWrapper::make(a, inner, std::move(successLoader));
}
