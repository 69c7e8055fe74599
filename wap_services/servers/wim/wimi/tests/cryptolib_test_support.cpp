/*
 * Converts hex and text to byte vectors, keeps files in a throwaway folder and runs other programs
 * through the shell. Python and PythonFile build a command line out of Quote and hand it to RunOk,
 * which is Run plus an expectation on the exit status. A command that fails is thus reported in
 * the test that issued it, while the output it printed is still returned.
 */
#include "cryptolib_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace crypto_test {

// The first digit of a pair waits in `high` until the second arrives: for "3 0", high is 3 and
// then 3 << 4 | 0 gives 0x30. Any character that is no hex digit is passed over, and a last digit
// without a partner is dropped.
Bytes FromHex(std::string_view hex) {
    Bytes out;
    int high = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

std::string Hex(const Bytes& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (std::uint8_t b : bytes) {
        s += kDigits[b >> 4];
        s += kDigits[b & 15];
    }
    return s;
}

Bytes Text(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "cryptolib_test.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own writable
    // buffer, and `pattern` holds the real path afterwards.
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "no temporary folder";
    path_ = pattern;
}

TempDir::~TempDir() {
    // The overload with an error code does not report a failed removal by throwing, which inside a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const Bytes& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::string Run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        *status = -1;
        return out;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    // pclose gives a wait status, not an exit code, so it has to be unpacked. A shell ended by a
    // signal has no exit code and is reported as -1, like a failed start.
    const int raw = pclose(pipe);
    *status = raw == -1 ? -1 : WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

std::string RunOk(const std::string& command) {
    int status = 0;
    std::string out = Run(command, &status);
    EXPECT_EQ(status, 0) << command;
    return out;
}

std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new one opened: a'b becomes 'a'\''b'.
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

std::string Python(const std::string& script, const std::vector<std::string>& args) {
    std::string command = "/usr/bin/python3 -c " + Quote(script);
    for (const std::string& a : args) command += " " + Quote(a);
    return RunOk(command);
}

std::string PythonFile(const std::string& path, const std::vector<std::string>& args) {
    std::string command = "/usr/bin/python3 " + Quote(path);
    for (const std::string& a : args) command += " " + Quote(a);
    return RunOk(command);
}

}  // namespace crypto_test
