#pragma once
#include <cstdio>
#include <string>

namespace testsupport {

// Runs a shell command and gives its standard output; the exit status goes to `status`.
inline std::string run(const std::string& command, int* status = nullptr) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// Whether the shell finds the tool.
inline bool haveTool(const std::string& name) {
    int status = 0;
    run("command -v " + name + " >/dev/null 2>&1", &status);
    return status == 0;
}

}  // namespace testsupport
