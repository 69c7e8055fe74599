// A small card of the tests' own, written to a scratch folder once and read
// through the card's readers, and a fixture that gives each test that card
// fresh and collects the card's answers from its answer sink.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "sim_simulator.h"

namespace sim_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes H(std::uint8_t ins, std::uint8_t p1, std::uint8_t p2, std::uint8_t p3) { return {0xA0, ins, p1, p2, p3}; }

// A code as the card keeps it: its digits, then 0xFF to 8 bytes.
inline Bytes Code(const char* digits) {
    Bytes b(8, 0xFF);
    for (std::size_t i = 0; i < 8 && digits[i]; ++i) b[i] = static_cast<std::uint8_t>(digits[i]);
    return b;
}
inline Bytes Codes(const char* first, const char* second) {
    Bytes b = Code(first);
    const Bytes s = Code(second);
    b.insert(b.end(), s.begin(), s.end());
    return b;
}
// A TERMINAL RESPONSE: command details, device identities (terminal to SIM),
// the result with its general result.
inline Bytes TerminalResponse(std::uint8_t number, std::uint8_t type, std::uint8_t qualifier, std::uint8_t result) {
    return {0x81, 0x03, number, type, qualifier, 0x02, 0x02, 0x82, 0x81, 0x03, 0x01, result};
}

// The card: MF; DF GSM with IMSI (read CHV1), LOCI (always), a 300-byte
// file, a cyclic file with INCREASE (CHV1), an invalidated file; DF TELECOM with ADN (linear 3 x 5, CHV1), FDN, a cyclic 3 x 5 file
// (always) and a linear 4 x 4 file for SEEK. CHV1 1234 enabled, CHV2 5678,
// unblock codes 12345678 and 87654321, key 00 11 22 ... BB.
inline const char* kTestFiles =
    "! the test card\n"
    "01,3F00\n02,7F20\n02,7F10\n"
    "04,6F07,7F20,00,09,00\n04,6F7E,7F20,00,0B,00\n04,6FFF,7F20,00,2C,00,01\n04,6F39,7F20,03,03,04\n"
    "04,6F41,7F20,00,05,00\n"
    "04,6F3A,7F10,01,05,03\n04,6F3B,7F10,01,05,01\n04,6F3C,7F10,03,05,03\n04,6F40,7F10,01,04,04\n";

inline std::string TestData() {
    std::string d =
        "3F00,00,83,8A,83,8A\n7F20,00,00,00\n7F10,00,00,00\n"
        "6F07,00,00,00,01,14,FF,44,00\n080910101032547698\n"
        "6F7E,00,00,00,01,00,00,00,00\nFFFFFFFF00F110FFFEFF01\n"
        "6FFF,00,00,00,01,00,00,00,00\n";
    for (unsigned i = 0; i < 300; i += 25) {
        for (unsigned j = i; j < i + 25; ++j) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", j & 0xFF);
            d += hex;
        }
        d += "\n";
    }
    d += "6F39,00,00,00,01,00,10,00,80\n000001,\n000002,\n000003,\n000004\n"
         "6F41,00,00,00,00,00,00,00,00\n0102030405\n"
         "6F3A,00,00,00,01,11,00,44,00\n0102030405,\n060708090A,\n0B0C0D0E0F\n"
         "6F3B,00,00,00,01,11,00,44,00\nFFFFFFFFFF\n"
         "6F3C,00,00,00,01,00,00,00,00\nAAAAAAAAAA,\nBBBBBBBBBB,\nCCCCCCCCCC\n"
         "6F40,00,00,00,01,00,00,00,00\n01020304,\n05060708,\n01020304,\n0A0B0C0D\n"
         "0000,04,3B,02,14,50\n"
         "0001,31,32,33,34,FF,FF,FF,FF\n0002,35,36,37,38,FF,FF,FF,FF\n"
         "0003,31,32,33,34,35,36,37,38\n0004,38,37,36,35,34,33,32,31\n"
         "0005,00,11,22,33,44,55,66,77,88,99,AA,BB\n";
    return d;
}

// A scratch folder, removed with the object.
class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "r740-sim-test-XXXXXX").string();
        if (mkdtemp(pattern.data())) path_ = pattern + "/";
    }
    ~ScratchFolder() {
        if (!path_.empty()) std::filesystem::remove_all(path_);
    }
    const std::string& path() const { return path_; }
    std::string Write(const char* name, const std::string& text) const {
        const std::string p = path_ + name;
        if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return p;
    }
    static std::string Read(const std::string& path) {
        std::string text;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            std::fclose(f);
        }
        return text;
    }

private:
    std::string path_;
};

struct Step {
    Bytes in;
    Bytes out;
};

class CardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ScratchFolder folder;
        folder.Write("sim_file.txt", kTestFiles);
        folder.Write("sim_data.txt", TestData());
        sim_simulator_reset(folder.path().c_str());
        base_ = new SimCard(sim_card());
    }
    static void TearDownTestSuite() {
        delete base_;
        base_ = nullptr;
    }
    void SetUp() override {
        sink_ = &answers_;
        sim_simulator_answer_sink_set(Collect);
        Fresh();
    }
    void TearDown() override {
        sim_simulator_answer_sink_set(nullptr);
        sink_ = nullptr;
    }

    void Fresh() {
        sim_card() = *base_;
        answers_.clear();
    }
    // Hands the card one frame; the answer it gave (empty for none).
    Bytes Frame(std::uint8_t type, const Bytes& bytes) {
        answers_.clear();
        const Bytes frame = sim_link_frame_make(type, bytes);
        sim_simulator_handle_message(frame.data());
        EXPECT_LE(answers_.size(), 1u);
        return answers_.empty() ? Bytes{} : answers_.back();
    }
    Bytes Command(const Bytes& bytes) { return Frame(SIM_FRAME_COMMAND, bytes); }
    Bytes Reset() { return Frame(SIM_FRAME_CONTROL, {1}); }
    void Toolkit(const Bytes& bytes) { EXPECT_EQ(Frame(SIM_FRAME_TOOLKIT, bytes), Bytes{}); }
    void Run(const std::vector<Step>& steps) {
        for (std::size_t i = 0; i < steps.size(); ++i) ASSERT_EQ(Command(steps[i].in), steps[i].out) << "step " << i;
    }

    std::vector<Bytes> answers_;

private:
    static void Collect(const std::uint8_t* frame, unsigned size) {
        EXPECT_EQ(sim_link_frame_type(frame), SIM_FRAME_ANSWER);
        EXPECT_EQ(sim_link_frame_length(frame) + SIM_FRAME_HEAD, size);
        EXPECT_LE(size - SIM_FRAME_HEAD, SIM_ANSWER_MAX);
        if (sink_) sink_->emplace_back(frame + SIM_FRAME_HEAD, frame + size);
    }
    static inline SimCard* base_ = nullptr;
    static inline std::vector<Bytes>* sink_ = nullptr;
};

}  // namespace sim_test
