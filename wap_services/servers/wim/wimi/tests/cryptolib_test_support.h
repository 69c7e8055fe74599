// What the crypto layer's tests share: hex, files in a temporary folder,
// and the peers run at test time (openssl, Debian's python3).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace crypto_test {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex);  // spaces are skipped
std::string Hex(const Bytes& bytes);
Bytes Text(std::string_view text);
// The parts one after the other.
Bytes Cat(std::initializer_list<Bytes> parts);

// A folder under the system's temporary folder, removed with its files.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

Bytes ReadFile(const std::string& path);
void WriteFile(const std::string& path, const Bytes& data);

// Runs `command` with /bin/sh; its standard output, with `*status` its exit
// status (a failure to start is -1).
std::string Run(const std::string& command, int* status);
// The same, for a command that must succeed: a failed check otherwise.
std::string RunOk(const std::string& command);
// Debian's python3 on `script`, with the arguments quoted.
std::string Python(const std::string& script, const std::vector<std::string>& args = {});
// Debian's python3 on the script file at `path`, with the arguments quoted.
std::string PythonFile(const std::string& path, const std::vector<std::string>& args = {});
std::string Quote(const std::string& s);

}  // namespace crypto_test
