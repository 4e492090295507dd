// Launch time: from exec to the main tabs shown, on a home that has synced before, against `shopclient
// --no-sync` (exec to exit: loading the program and printing the platform facts) in the same run.
//
// The demo server runs on a free loopback port; a fresh home is logged in with "remember password" and synced
// once (not timed). Each round then starts the application twice, alternating: the anchor, and a launch that
// runs a driver script whose first line after the tabs are shown prints a marker; the launch's time is taken when
// that line arrives on its standard output. The medians, ranges and their ratio are printed at the end, then
// the launch's steps: the application, started with SHOPCLIENT_START_STEPS, names each step of its start with
// the monotonic clock's time (platform/StartSteps.h), and each step's median time after exec is printed with
// its median distance from the step before.
//
//     app_launch [--rounds=N] [--app=PATH]   (default 9 rounds of the shopclient built beside it; another build
//                                             of the application, an older one, is compared with --app)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "FrameTimes.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A child process whose standard output (and errors) come back through a pipe, read line by line.
struct LaunchChild {
    pid_t pid = -1;
    int out = -1;
    std::string pending;

    // The next line, or none at the end of the output.
    std::optional<std::string> readLine() {
        for (;;) {
            size_t newline = pending.find('\n');
            if (newline != std::string::npos) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                return line;
            }
            char buffer[4096];
            ssize_t got = ::read(out, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (pending.empty()) return std::nullopt;
                std::string line;
                line.swap(pending);
                return line;
            }
            pending.append(buffer, size_t(got));
        }
    }

    // Reads the rest and waits for the exit; the exit status (-1 when killed or not waited for).
    int finish() {
        while (readLine()) {
        }
        if (out >= 0) ::close(out);
        out = -1;
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) return WEXITSTATUS(status);
        return -1;
    }
};

LaunchChild spawnChild(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
    LaunchChild child;
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const auto& extra : extraEnvironment)
            if (entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0) replaced = true;
        if (!replaced) envStrings.push_back(entry);
    }
    for (const auto& extra : extraEnvironment) envStrings.push_back(extra);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) child.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

double millisBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

bool writeText(const std::string& path, const std::string& content) {
    std::ofstream file(path);
    file << content;
    return bool(file);
}

struct LaunchFigures {
    std::vector<double> launch, anchor;
    // Per start: each step named by the application and its time after exec (ms), in the order they came.
    std::vector<std::vector<std::pair<std::string, double>>> steps;
};

// "start step NAME AT" (AT: the monotonic clock in ms): the step and its time after `spawned`.
std::optional<std::pair<std::string, double>> launchStep(const std::string& line, Clock::time_point spawned) {
    const std::string prefix = "start step ";
    size_t space = line.rfind(' ');
    if (line.compare(0, prefix.size(), prefix) != 0 || space == std::string::npos || space < prefix.size())
        return std::nullopt;
    char* end = nullptr;
    double at = std::strtod(line.c_str() + space + 1, &end);
    if (!end || *end) return std::nullopt;
    double spawnedAt = std::chrono::duration<double, std::milli>(spawned.time_since_epoch()).count();
    return std::make_pair(line.substr(prefix.size(), space - prefix.size()), at - spawnedAt);
}

// Each step's median time after exec and the median distance from the step before it in the same start; a
// step a start did not name (or named twice: the first counts) is left out of that start's distances.
void printSteps(const LaunchFigures& figures) {
    std::map<std::string, std::vector<double>> at, gap;
    std::vector<std::string> order;
    for (const auto& start : figures.steps) {
        std::map<std::string, bool> seen;
        const std::pair<std::string, double>* previous = nullptr;
        for (const auto& step : start) {
            if (seen[step.first]) continue;
            seen[step.first] = true;
            if (!at.count(step.first)) order.push_back(step.first);
            at[step.first].push_back(step.second);
            gap[step.first].push_back(step.second - (previous ? previous->second : 0));
            previous = &step;
        }
    }
    std::printf("steps of the launch (median ms after exec; median ms since the step before):\n");
    std::printf("  %-28s %8s %8s\n", "exec", "0", "");
    for (const auto& name : order)
        std::printf("  %-28s %8.0f %8.0f\n", name.c_str(), benchframes::median(at[name]), benchframes::median(gap[name]));
}

void printRange(const char* name, const std::vector<double>& times) {
    auto [low, high] = std::minmax_element(times.begin(), times.end());
    std::printf("%s: median %.0f ms (%.0f-%.0f) over %zu starts\n", name, benchframes::median(times), *low, *high,
                times.size());
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    std::string app = SHOPCLIENT_LAUNCH_APP;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
        else if (std::strncmp(argv[i], "--app=", 6) == 0) app = argv[i] + 6;
    }
    namespace fs = std::filesystem;
    const std::string server = SHOPCLIENT_LAUNCH_SERVER;
    const std::string source = SHOPCLIENT_LAUNCH_SOURCE;
    fs::path work = fs::temp_directory_path() / ("app_launch." + std::to_string(::getpid()));
    fs::remove_all(work);
    fs::create_directories(work);
    const std::string home = (work / "home").string(), anchorHome = (work / "anchor-home").string();

    // The demo server, on a free loopback port it names first.
    LaunchChild demo = spawnChild({server, "--port", "0"}, {});
    std::string port;
    while (auto line = demo.readLine()) {
        const std::string prefix = "listening on 127.0.0.1:";
        if (line->compare(0, prefix.size(), prefix) == 0) {
            port = line->substr(prefix.size());
            break;
        }
    }
    if (port.empty()) {
        std::fprintf(stderr, "app_launch: the demo server did not start (%s)\n", server.c_str());
        return 1;
    }
    // Its log is read away, so that a full pipe never stops it.
    std::thread drain([&demo] {
        while (demo.readLine()) {
        }
    });
    const std::vector<std::string> environment = {"SHOPCLIENT_HOME=" + home, "SHOPCLIENT_DEVICE=phone",
                                                  "LANG=en_US.UTF-8", "LANGUAGE=en"};
    std::vector<std::string> stepsEnvironment = environment;
    stepsEnvironment.push_back("SHOPCLIENT_START_STEPS=1");
    int result = 0;
    LaunchFigures figures;
    do {
        // The synced home, made once: shop chosen, logged in with the password remembered, first sync done.
        const std::string opening = source + "/tests/app/journeys/opening/first-start-remembered.txt";
        const std::string first = (work / "first.txt").string(), launch = (work / "launch.txt").string();
        writeText(first, "include " + opening + "\nwait text \"Favoriten\" 30\n");
        writeText(launch, "wait text \"Favoriten\" 30\necho \"main tabs shown\"\n");
        LaunchChild setUp = spawnChild({app, "--sync-port", port, "--drive", first}, environment);
        if (setUp.finish() != 0) {
            std::fprintf(stderr, "app_launch: the first start (login and sync) failed\n");
            result = 1;
            break;
        }
        // One start of each first, untimed: the files read are then in the page cache for both.
        spawnChild({app, "--no-sync"}, {"SHOPCLIENT_HOME=" + anchorHome}).finish();
        spawnChild({app, "--sync-port", port, "--drive", launch}, environment).finish();
        for (int round = 0; round < rounds && result == 0; ++round) {
            auto start = Clock::now();
            LaunchChild anchor = spawnChild({app, "--no-sync"}, {"SHOPCLIENT_HOME=" + anchorHome});
            int anchorStatus = anchor.finish();
            figures.anchor.push_back(millisBetween(start, Clock::now()));
            start = Clock::now();
            LaunchChild child = spawnChild({app, "--sync-port", port, "--drive", launch}, stepsEnvironment);
            std::optional<double> shown;
            std::vector<std::pair<std::string, double>> steps;
            while (auto line = child.readLine()) {
                if (*line == "main tabs shown") {
                    shown = millisBetween(start, Clock::now());
                    steps.emplace_back("main tabs shown", *shown);
                    break;
                }
                if (auto step = launchStep(*line, start)) steps.push_back(std::move(*step));
            }
            int launchStatus = child.finish();
            if (anchorStatus != 0 || launchStatus != 0 || !shown) {
                std::fprintf(stderr, "app_launch: round %d failed (anchor %d, launch %d)\n", round, anchorStatus,
                             launchStatus);
                result = 1;
                break;
            }
            figures.launch.push_back(*shown);
            figures.steps.push_back(std::move(steps));
        }
    } while (false);
    ::kill(demo.pid, SIGTERM);
    drain.join();
    demo.finish();
    fs::remove_all(work);
    if (result != 0) return result;
    printRange("launch to the main tabs (synced home)", figures.launch);
    printRange("anchor: shopclient --no-sync, exec to exit", figures.anchor);
    std::printf("ratio of the medians: %.2f\n",
                benchframes::median(figures.launch) / benchframes::median(figures.anchor));
    printSteps(figures);
    return 0;
}
