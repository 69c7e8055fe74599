// The standard output of a shell command that a test runs (an encoder or an
// oracle program); *ok tells whether it ran and exited with status 0.
#pragma once

#include <stdio.h>

#include <cstddef>
#include <cstdio>
#include <string>

inline std::string command_output(const std::string& command, bool* ok) {
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) {
        *ok = false;
        return out;
    }
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    *ok = ::pclose(p) == 0;
    return out;
}
