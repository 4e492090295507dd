#include "screens/info/InfoReaderThread.h"
#include "platform/Thread.h"

namespace inforeader {

void run(std::function<void()> task) {
    static platform::Thread* thread = [] {
        // Never destroyed: a task may still run while the process ends.
        auto* t = new platform::Thread("info_reader", 0.4);
        t->start();
        return t;
    }();
    thread->runLoop()->post(std::move(task));
}

}  // namespace inforeader
