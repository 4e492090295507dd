#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include "platform/MainLoop.h"
#include "platform/Mutex.h"

class ResourceAccess;
class ZDRSerializable;

// The road by which the main thread uses the resource access's synchronous operations without waiting on the
// engine: each call runs on a thread of its own ("StoreCalls", one per access), one after another in the order
// the calls were made, and its answer reaches the main loop for a receiver held weakly (a screen, a list), which
// is not called when it has gone by then.
//
// Because the calls run in order, an edit made after a load runs after it, and a load asked for after an edit
// sees it: two quick toggles are stored in the order they were made, and a list read again after a change
// reads the change. The thread is not an engine thread, so it may wait there; the main thread never does.
//
//     access->calls().run([id](ResourceAccess& ra) { return ra.loadOrderSynchronouslyWithId(id); },
//                         weakScreen, [](Screen& screen, std::shared_ptr<Order> order) { screen.show(order); });
//     access->calls().run([id, list](ResourceAccess& ra) { ra.storeShoppingListSynchronouslyWithId(id, *list); });
//
// What is queued runs before the access shuts its engine down (drain()), so an edit made just before a reset of
// the stores or the end of the application is written.
class ResourceAccessCalls {
public:
    using Work = std::function<void(ResourceAccess&)>;

    // Calls run against `access`; each queued call keeps it alive until it has run. A call made after the access
    // has gone is dropped (its receiver hears nothing).
    explicit ResourceAccessCalls(std::weak_ptr<ResourceAccess> access);
    // Runs what is queued, then ends the thread (detached when this runs on the thread itself).
    ~ResourceAccessCalls();
    ResourceAccessCalls(const ResourceAccessCalls&) = delete;
    ResourceAccessCalls& operator=(const ResourceAccessCalls&) = delete;

    // A call whose answer nobody waits for (a write).
    void run(Work work);

    // A call whose answer `answer(receiver, result)` gets on a later turn of the main loop, while the receiver
    // still exists then.
    template <class F, class T, class A>
    void run(F work, std::weak_ptr<T> receiver, A answer) {
        using Result = std::invoke_result_t<F&, ResourceAccess&>;
        run([work = std::move(work), receiver = std::move(receiver), answer = std::move(answer)](ResourceAccess& ra) mutable {
            if constexpr (std::is_void_v<Result>) {
                work(ra);
                platform::MainLoop::post(receiver, [answer](auto& strong) mutable { answer(strong); });
            } else {
                auto result = std::make_shared<Result>(work(ra));
                platform::MainLoop::post([receiver, answer, result]() mutable {
                    if (auto strong = receiver.lock()) answer(*strong, std::move(*result));
                });
            }
        });
    }

    // A copy of a record, read back from its bytes through the class of its kind (a resource id): a queued write
    // stores the record as it was when the write was asked for, while the original goes on changing on the main
    // thread. None when the kind cannot read its records back.
    template <class T>
    static std::shared_ptr<T> copyOf(ResourceAccess& access, uint32_t resourceId, const T& record) {
        return std::dynamic_pointer_cast<T>(copyRecord(access, resourceId, record));
    }

    // Returns once every call queued before it has run. It waits, so it is for shutting down and for tests,
    // never for a screen.
    void drain();
    // The number of calls queued or running.
    uint64_t pending() const;
    // True on this object's thread.
    bool isCallThread() const;

private:
    static std::shared_ptr<ZDRSerializable> copyRecord(ResourceAccess& access, uint32_t resourceId,
                                                       const ZDRSerializable& record);
    struct State;
    std::unique_ptr<State> state_;
};
