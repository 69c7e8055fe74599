/*
 * Runs two command-line tools over temporary files and returns what they produce. Each call makes
 * its own Scratch folder, writes its input there and starts a shell command with the paths in
 * single quotes. Compile reads the tool's output file back; HmacSha1Hex reads the tool's standard
 * output through a pipe. Both report failure as an empty result, and the folder goes when the call
 * returns.
 */
#include "prov_docs.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace prov_docs {

namespace {

// A folder of its own for each call's files, removed afterwards.
struct Scratch {
    std::string path;
    Scratch() {
        // mkdtemp overwrites the six X characters in place, hence the writable copy. On failure
        // path stays empty, which the callers test before they write.
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-prov-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Scratch() {
        // The error_code overload reports a failed removal without throwing from the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

bool Write(const std::string& file, const void* data, std::size_t n) {
    std::ofstream out(file, std::ios::binary);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
    return static_cast<bool>(out);
}

std::vector<std::uint8_t> ReadAll(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

std::vector<std::uint8_t> Compile(const std::string& xml) {
    Scratch s;
    if (s.path.empty() || !Write(s.path + "/doc.xml", xml.data(), xml.size())) return {};
    const std::string command = "xml2wbxml -v 1.3 -o '" + s.path + "/doc.wbxml' '" + s.path + "/doc.xml' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return {};
    return ReadAll(s.path + "/doc.wbxml");
}

std::string HmacSha1Hex(const std::vector<std::uint8_t>& key, const std::vector<std::uint8_t>& data) {
    Scratch s;
    if (s.path.empty() || !Write(s.path + "/key", key.data(), key.size()) ||
        !Write(s.path + "/data", data.data(), data.size()))
        return {};
    const std::string command = "python3 -c \"import hmac, hashlib, sys; "
                                "k = open(sys.argv[1], 'rb').read(); d = open(sys.argv[2], 'rb').read(); "
                                "sys.stdout.write(hmac.new(k, d, hashlib.sha1).hexdigest().upper())\" '" +
                                s.path + "/key' '" + s.path + "/data'";
    std::string out;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buffer[64];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
        if (::pclose(p) != 0) return {};
    }
    // Twenty digest bytes make 40 digits, so a shorter text, such as after a failed popen, counts
    // as failure.
    return out.size() == 40 ? out : std::string{};
}

}  // namespace prov_docs
