// The certificates of make_x509_certs.py, made once per test program in a
// temporary folder, and their files.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "command_output.h"

// The folder, or "" when the certificates could not be made; it is removed
// when the program ends.
inline const std::string& wimi_test_cert_folder() {
    struct Folder {
        std::string path;
        ~Folder() {
            std::error_code ignored;
            if (!path.empty()) std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder{[] {
        const std::string pattern = ::testing::TempDir() + "wimi_x509_XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const char* made = ::mkdtemp(name.data());
        if (!made) return std::string();
        bool ok = false;
        const std::string log = command_output(
            std::string("/usr/bin/python3 ") + WIMI_TESTS_DIR + "/make_x509_certs.py " + made + " 2>&1", &ok);
        if (!ok) {
            std::fprintf(stderr, "make_x509_certs.py failed:\n%s\n", log.c_str());
            return std::string();
        }
        return std::string(made);
    }()};
    return folder.path;
}

// A file of that folder, empty when missing.
inline std::vector<std::uint8_t> wimi_test_cert_file(const std::string& name) {
    std::ifstream in(wimi_test_cert_folder() + "/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
