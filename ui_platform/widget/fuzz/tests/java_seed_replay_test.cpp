// Replays the Java canvas widget's fuzz seeds: every message of the Java
// server in every widget state, whole and cut short at every length, and
// checks what the widget makes of some: messages whose fields or texts
// pass the payload are dropped, texts are widened without sign. With
// R740_WRITE_FUZZ_SEEDS set to a folder the whole seeds are also written
// there, as the fuzzer's starting corpus.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "java_fuzz.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void Add32(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}
// A message: tid 0, the id, instance 7, the 32-bit words, the tail.
Bytes Msg(std::uint8_t id, std::initializer_list<std::uint32_t> words, const Bytes& tail = {}) {
    Bytes b = {0, id, 0, 7};
    for (std::uint32_t w : words) Add32(b, w);
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
}
// An input: the state, then the messages with their length bytes.
Bytes Input(std::uint8_t state, std::initializer_list<Bytes> messages) {
    Bytes in = {state};
    for (const Bytes& m : messages) {
        in.push_back(static_cast<std::uint8_t>(m.size()));
        in.insert(in.end(), m.begin(), m.end());
    }
    return in;
}

const Bytes kLabel = {0, 3, 'a', 0, 'b', 0, 'c', 0};   // u16 length 3, then the units
const Bytes kStatus = {0, 7, 0, 2, 'o', 0, 'k', 0};    // u16 (not read), u16 length 2
const Bytes kTexts = {0x41, 0x80, 0xFF, 0x42};          // text 1: 3 bytes, text 2: 1 byte

struct Case {
    const char* name;
    Bytes input;
    std::vector<std::uint16_t> codes;
};

std::vector<Case> Cases() {
    Bytes long_label = {0, 20};
    for (int i = 0; i < 20; ++i) long_label.insert(long_label.end(), {static_cast<std::uint8_t>('A' + i), 0});
    Bytes label_index = Msg(0xA2, {5});
    label_index.insert(label_index.end(), long_label.begin(), long_label.end());
    Bytes cut_label = Msg(0xA2, {0});
    cut_label.insert(cut_label.end(), {0, 4, 'a', 0, 'b', 0});
    Bytes status = {0, 0xA4};
    status.insert(status.end(), kStatus.begin(), kStatus.end());
    Bytes cut_status = {0, 0xA4, 0, 7, 0, 33, 'x', 0};
    Bytes label = Msg(0xA2, {1});
    label.insert(label.end(), kLabel.begin(), kLabel.end());
    return {
        {"start refused", Input(1, {Msg(0x81, {5, 0x99})}), {37, 46}},
        {"start taken", Input(1, {Msg(0x81, {0, 0})}), {}},
        {"start short", Input(1, {Msg(0x81, {0})}), {}},
        {"display refused", Input(2, {Msg(0x82, {1})}), {37, 46}},
        {"started", Input(2, {Msg(0xA1, {1, 0, 0, 0, 0})}), {38, 42}},
        {"started report short", Input(2, {Msg(0xA1, {1})}), {}},
        {"exit code, missed start", Input(2, {Msg(0xA1, {2, 1, 4, 0, 0})}), {38, 44}},
        {"exit texts", Input(4, {Msg(0xA1, {2, 2, 0, 3, 1}, kTexts)}), {45}},
        {"texts past the payload", Input(4, {Msg(0xA1, {2, 2, 0, 3, 2}, kTexts)}), {}},
        {"text lengths that wrap", Input(4, {Msg(0xA1, {2, 2, 0, 0xFFFFFFFF, 2}, kTexts)}), {}},
        {"end with texts", Input(5, {Msg(0xA1, {0, 2, 0, 3, 1}, kTexts)}), {45, 46}},
        {"end", Input(6, {Msg(0xA1, {0, 1, 0, 0, 0})}), {46}},
        {"label", Input(4, {label}), {40}},
        {"label index 5 of 20", Input(4, {label_index}), {40}},
        {"label past the payload", Input(4, {cut_label}), {}},
        {"label while exiting", Input(5, {label}), {}},
        {"status", Input(4, {status}), {41}},
        {"status past the payload", Input(4, {cut_status}), {}},
        {"zone", Input(4, {Msg(0xA3, {2})}), {39}},
        {"indicators", Input(3, {Msg(0xA5, {4, 5})}), {42}},
        {"value", Input(3, {Msg(0xA6, {9})}), {43}},
        {"flags", Input(3, {{0, 0xA7, 0, 7, 1}, {0, 0xA7, 0, 7, 0}, {0, 0xA8, 0, 7, 1}, {0, 0xA8, 0, 7, 2}}),
         {50, 49, 48, 47}},
        {"exit refused, then taken", Input(5, {Msg(0x83, {3}), Msg(0x83, {0})}), {51}},
        {"unknown id", Input(3, {Msg(0x99, {1, 2, 3})}), {}},
    };
}

TEST(JavaFuzzSeeds, MessagesTableAndReplayWithoutFaults) {
    const std::vector<Case> cases = Cases();
    const char* folder = std::getenv("R740_WRITE_FUZZ_SEEDS");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        java_fuzz_one(c.input.data(), c.input.size());
        EXPECT_EQ(java_fuzz_codes(), c.codes);
        if (c.codes == std::vector<std::uint16_t>{45}) EXPECT_EQ(java_fuzz_text(), u"\u0041\u0080\u00FF");
        for (std::size_t n = 1; n < c.input.size(); ++n) java_fuzz_one(c.input.data(), n);
        // Every state for the same messages.
        Bytes other = c.input;
        for (std::uint8_t s = 0; s < 7; ++s) {
            other[0] = s;
            java_fuzz_one(other.data(), other.size());
        }
        if (!folder) continue;
        const std::string path = std::string(folder) + "/java_" + std::to_string(i);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(c.input.data(), 1, c.input.size(), f);
            std::fclose(f);
        }
    }
}

}  // namespace
