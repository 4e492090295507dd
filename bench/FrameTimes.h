#pragma once
// What the drawing benchmarks share: the times of their frames by name, the median of a list of times, the
// clock of one frame (wall and the drawing thread's CPU), and the picture a run may be asked to write
// (--picture=FILE.png).
#include <time.h>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace benchframes {

inline double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// CPU time the calling thread has used, in milliseconds: other processes on a shared machine take the wall
// clock's time but not this one.
inline double threadCpuMillis() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

inline std::map<std::string, std::vector<double>>& frameTimes() {
    static std::map<std::string, std::vector<double>> times;
    return times;
}

// Empty unless the command line asks for a picture.
inline std::string& picturePath() {
    static std::string path;
    return path;
}

inline void readPictureArgument(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--picture=", 10) == 0) picturePath() = argv[i] + 10;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace benchframes
