// Test helpers for the browser library: a fresh OS heap and browser state per
// test, and UCS-2 strings from UTF-8 literals.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "rz_types.h"

namespace bt {

// Sets up the phone OS's block sets and heaps and forgets the browser's heap
// accounting, context table, memory segments and log level.
void ResetBrowserState();

// Phone memory blocks and heap blocks in use.
std::uint32_t LiveBlocks();

class BrowserTest : public ::testing::Test {
protected:
    void SetUp() override { ResetBrowserState(); }
    void TearDown() override { ResetBrowserState(); }
};

// A browser test that ends with the phone memory in use that it began with
// (after its set-up; TakeBaseline counts again).
class BrowserLeakTest : public BrowserTest {
protected:
    void SetUp() override {
        BrowserTest::SetUp();
        TakeBaseline();
    }
    void TearDown() override {
        EXPECT_EQ(LiveBlocks(), baseline_) << "phone memory left in use";
        BrowserTest::TearDown();
    }
    void TakeBaseline() { baseline_ = LiveBlocks(); }

private:
    std::uint32_t baseline_ = 0;
};

// A UCS-2 string (zero-terminated) from UTF-8 text; characters above U+FFFF
// become surrogate pairs.
std::u16string U(const std::string& utf8);
// The UCS-2 string as UTF-8 (null gives "<null>").
std::string S(const RZ_Ucs2* text);
std::string S(const std::u16string& text);
inline const RZ_Ucs2* P(const std::u16string& s) { return reinterpret_cast<const RZ_Ucs2*>(s.c_str()); }

// Captures the runtime's debugger output while alive (the log goes to a
// file of the test's own); Lines() reads what was written.
class DebugOutputCapture {
public:
    DebugOutputCapture();
    ~DebugOutputCapture();
    std::string Text() const;

private:
    std::string path_;
};

}  // namespace bt
