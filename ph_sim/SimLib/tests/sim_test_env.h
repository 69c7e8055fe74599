// A scratch folder per test, with the configuration, state, data and log
// paths of the runtime pointed into it, and the runtime's configuration and trace
// state back at their defaults.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "SimTrace.h"

class SimTestEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // A death test's child process works in its parent's folder.
        if (const char* inherited = std::getenv("R740_TEST_SCRATCH")) {
            dir_ = inherited;
        } else {
            char pattern[] = "/tmp/r740-simlib-XXXXXX";
            ASSERT_NE(::mkdtemp(pattern), nullptr);
            dir_ = pattern;
            ::setenv("R740_TEST_SCRATCH", dir_.c_str(), 1);
        }
        ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (dir_ + "/state").c_str(), 1);
        // The data folder too: a start claims it, one process at a time.
        ::setenv("XDG_DATA_HOME", (dir_ + "/data").c_str(), 1);
        ::unsetenv("R740_OPTIONS");
        ResetRuntime();
    }
    void TearDown() override {
        SimConfigResetForTest();
        SimTraceResetForTest();
        ::unsetenv("R740_TEST_SCRATCH");
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // The configuration and trace state back at their defaults, the log in
    // the scratch folder.
    void ResetRuntime() const {
        SimConfigResetForTest();
        SimTraceResetForTest();
        SimLogSetFilePath(LogPath());
    }

    const std::string& Dir() const { return dir_; }
    std::string LogPath() const { return dir_ + "/emulator.log"; }
    // simulation.ini in the configuration folder.
    std::string IniPath() const { return dir_ + "/config/r740/simulation.ini"; }

    void WriteIni(const std::string& text) const {
        std::filesystem::create_directories(dir_ + "/config/r740");
        std::ofstream(IniPath()) << text;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    static std::vector<std::string> ReadLines(const std::string& path) {
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // Log lines written by the call tracing (the banner left out).
    std::vector<std::string> TraceLines() const {
        std::vector<std::string> out;
        for (const std::string& line : ReadLines(LogPath()))
            if (line.rfind("Function call", 0) == 0) out.push_back(line);
        return out;
    }

private:
    std::string dir_;
};
