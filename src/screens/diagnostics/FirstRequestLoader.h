#pragma once
#include <cstdint>
#include <memory>
#include "webservice/AsyncLoader.h"

// Simulated request loaders for trying out chains of loaders without a server: each run answers one second
// after it starts (on the main loop's clock), with success, or with a failure (no error object) on its first
// run when told to. wrappedLoaderWithResponseHandler composes the two-level chain
//
//   outer wrapper (SecondRequestLoaderWrapper): main A (First), error loader = inner wrapper, success S
//   inner wrapper (ThirdRequestLoaderWrapper): main B (Second), error loader C (Third)
//
// where S is the data sync of the current shop, so the given handler hears only the outer wrapper. Nothing in
// the application makes them; they are developers' tools. Main thread only, like every loader.
class FirstRequestLoader : public webservice::AsyncLoader {
public:
    static constexpr double kAnswerDelay = 1.0;

    FirstRequestLoader(std::weak_ptr<webservice::ResponseHandler> handler, bool requestFails);

    // The chain above, ending with the data sync of the shop `shopId` (the account service's shopId()).
    static std::shared_ptr<webservice::AsyncLoader> wrappedLoaderWithResponseHandler(
        std::weak_ptr<webservice::ResponseHandler> handler, bool firstRequestFails, bool secondRequestFails,
        bool thirdRequestFails, uint32_t shopId);
    // The same chain with another last loader in place of the sync.
    static std::shared_ptr<webservice::AsyncLoader> wrappedLoaderWithResponseHandler(
        std::weak_ptr<webservice::ResponseHandler> handler, bool firstRequestFails, bool secondRequestFails,
        bool thirdRequestFails, std::shared_ptr<webservice::AsyncLoader> successLoader);

    void onPreExecute() override;
    // How many runs have started their simulated request.
    int requests() const { return requests_; }

private:
    bool first_ = true;
    bool requestFails_ = false;
    int requests_ = 0;
};

class SecondRequestLoader : public FirstRequestLoader {
public:
    using FirstRequestLoader::FirstRequestLoader;
};

class ThirdRequestLoader : public SecondRequestLoader {
public:
    using SecondRequestLoader::SecondRequestLoader;
};
