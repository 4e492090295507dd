#pragma once
#include <memory>
#include "webservice/AsyncLoaderWrapper.h"

// The wrappers of the simulated loader chain (FirstRequestLoader): plain wrappers under names of their own,
// made with make() so that each becomes the handler of the loaders it chains. Main thread only.
class SecondRequestLoaderWrapper : public webservice::AsyncLoaderWrapper {
public:
    using AsyncLoaderWrapper::AsyncLoaderWrapper;
    template <class Wrapper = SecondRequestLoaderWrapper>
    static std::shared_ptr<Wrapper> make(std::shared_ptr<webservice::AsyncLoader> mainLoader,
                                         std::shared_ptr<webservice::AsyncLoader> errorLoader,
                                         std::shared_ptr<webservice::AsyncLoader> successLoader) {
        auto wrapper = std::make_shared<Wrapper>(std::move(mainLoader), std::move(errorLoader), std::move(successLoader));
        std::weak_ptr<webservice::ResponseHandler> self = std::static_pointer_cast<webservice::ResponseHandler>(wrapper);
        for (const auto& loader : {wrapper->mainLoader(), wrapper->errorLoader(), wrapper->successLoader()})
            if (loader) loader->setResponseHandler(self);
        return wrapper;
    }
};

class ThirdRequestLoaderWrapper : public SecondRequestLoaderWrapper {
public:
    using SecondRequestLoaderWrapper::SecondRequestLoaderWrapper;
};
