#include "foundation/ZDRThread.h"
#include <execinfo.h>
#include <condition_variable>
#include <cstdlib>
#include <thread>
#include "platform/Log.h"
#include "platform/Thread.h"
#include "platform/Mutex.h"

std::shared_ptr<ZDRThread> ZDRThread::threadWithName(const std::string& name, double priority) {
    struct Handshake {
        platform::Mutex mutex;
        std::condition_variable_any cv;
        std::shared_ptr<platform::RunLoop> loop SC_GUARDED_BY(mutex);
    };
    auto handshake = std::make_shared<Handshake>();
    auto ended = std::make_shared<ZDROneTimeEvent>();
    // The system thread holds its loop and the end event, never the ZDRThread: only holders outside the thread
    // (and pending tasks) keep that alive.
    std::thread([name, priority, handshake, ended] {
        platform::Thread::setCurrentName(name);
        platform::Thread::setCurrentPriority(priority);
        auto loop = platform::RunLoop::current();
        {
            platform::MutexLock lock(handshake->mutex);
            handshake->loop = loop;
        }
        handshake->cv.notify_all();
        loop->run();  // until quit; tasks that fail are logged by the loop, nothing escapes
        ended->signalEvent();
    }).detach();
    std::shared_ptr<platform::RunLoop> loop;
    {
        platform::MutexLock lock(handshake->mutex);
        while (handshake->loop == nullptr) handshake->cv.wait(lock);
        loop = handshake->loop;
    }
    return std::shared_ptr<ZDRThread>(new ZDRThread(name, std::move(loop), std::move(ended)));
}

ZDRThread::~ZDRThread() { loop_->stop(); }

bool ZDRThread::performOnTarget(Task task, double delay, bool waitUntilDone) {
    if (!task) return false;
    // Each pending task holds the thread, so a thread is not stopped while work posted to it waits.
    auto self = shared_from_this();
    bool accepted;
    if (delay > 0) {
        accepted = loop_->postDelayed([self, task = std::move(task)] { task(); }, platform::Clock::fromSeconds(delay),
                                      this) != 0;
    } else if (waitUntilDone) {
        accepted = loop_->postAndWait([self, &task] { task(); });
    } else {
        accepted = loop_->post([self, task = std::move(task)] { task(); });
    }
    if (!accepted && waitUntilDone)
        SC_LOG_WNG("a task posted with wait to the stopped thread \"" + name_ + "\" was not run");
    return accepted;
}

void ZDRThread::cancelPreviousPerformRequests() {
    // The cancelled tasks hold this thread; keep it alive until they are gone.
    auto self = shared_from_this();
    loop_->cancelDelayed(this);
}

void ZDRThread::quit() { loop_->stop(); }

void performSelectorInBackground(std::function<void()> task, const std::string& name) {
    if (!task) return;
    std::thread([task = std::move(task), name]() mutable {
        platform::Thread::setCurrentName(name);
        try {
            task();
        } catch (const std::exception& e) {
            SC_LOG_ERR(std::string("background task failed: ") + e.what());
        } catch (...) {
            SC_LOG_ERR("background task failed with an unknown exception");
        }
        task = nullptr;  // release what the task held while the thread still has its name
    }).detach();
}

bool performSelector(std::function<void()> task, bool waitUntilDone, ZDRThread& thread) {
    return thread.performOnTarget(std::move(task), 0, waitUntilDone);
}

namespace {
platform::Mutex& recMutex() {
    static platform::Mutex m;
    return m;
}
std::vector<std::string>& recLines() {
    static std::vector<std::string> lines;
    return lines;
}

// Frames 1..n of the caller's stack (frame 0, this function's caller, is the logging call itself).
std::vector<std::string> callStack(int32_t n) {
    if (n < 1) return {};
    std::vector<void*> frames(size_t(n) + 2);
    int got = backtrace(frames.data(), int(frames.size()));
    char** symbols = backtrace_symbols(frames.data(), got);
    std::vector<std::string> out;
    // Skip callStack itself and the additions function that called it.
    for (int i = 2; i < got && int(out.size()) < n; ++i) out.emplace_back(symbols ? symbols[i] : "?");
    std::free(symbols);
    return out;
}
}  // namespace

void ZDRThreadAdditions::setPThreadName(const std::string& name) { platform::Thread::setCurrentName(name); }

void ZDRThreadAdditions::logCallStack(int32_t n) {
    auto frames = callStack(n);
    for (size_t i = 0; i < frames.size(); ++i)
        platform::log::write(platform::LogLevel::Info, "stack " + std::to_string(i + 1) + ": " + frames[i]);
}

void ZDRThreadAdditions::recCallStack(int32_t n) {
    auto frames = callStack(n);
    std::string thread = platform::Thread::currentName();
    platform::MutexLock lock(recMutex());
    for (const auto& frame : frames) recLines().push_back(thread + ": " + frame);
    recLines().push_back("-- -- --");
}

void ZDRThreadAdditions::printRec() {
    for (const auto& line : recordedLines()) platform::log::write(platform::LogLevel::Info, line);
}

void ZDRThreadAdditions::clearRec() {
    platform::MutexLock lock(recMutex());
    recLines().clear();
}

std::vector<std::string> ZDRThreadAdditions::recordedLines() {
    platform::MutexLock lock(recMutex());
    return recLines();
}
