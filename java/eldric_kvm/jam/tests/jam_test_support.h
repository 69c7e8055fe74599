// Shared by the Java application manager's tests: shell commands (the JDK's
// tools, Python's zipfile) and the files they make.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace jam_test {

// Runs a command; its output (standard error included), followed by
// "exit N" when it failed.
inline std::string RunCommand(const std::string& command) {
    std::string out;
    std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return "no pipe";
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = ::pclose(pipe);
    return status == 0 ? out : out + "exit " + std::to_string(status);
}

inline std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace jam_test
