// The VM port's tables (clock steps, locales, the platform value, system
// properties, the console ring, resource names) and the application
// manager's memory and exception texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "SimConfig.h"
#include "jam.h"
#include "jam_memory.h"
#include "kvm_port.h"
#include "os_mem.h"
#include "os_mem_ready.h"

namespace {

// A fall of the counter counts as a wrap when the last reading was above 0x0FFFFFFF. From
// 0xFFFFFFF0 to 0x10 the 32-bit difference is 0x20. From 0x0FFFFFFF to 0x0FFFFFF0 the clock steps
// back by 15 instead.
TEST(KvmPortTables, TheClockStepsOverACounterWrap) {
    struct Case {
        std::uint32_t last, now;
        std::int64_t step;
    } cases[] = {
        {100, 150, 50},
        {0xFFFFFFF0u, 0x10, 0x20},          // the counter wrapped
        {0x10000000u, 0x0FFFFFFEu, 0xFFFFFFFEll},  // above the mark, then below it: a wrap
        {500, 400, -100},                   // fell without a wrap
        {0x0FFFFFFFu, 0x0FFFFFF0u, -0xF},   // the last one not above the mark
    };
    for (const Case& c : cases) EXPECT_EQ(kvm_port_clock_step(c.last, c.now), c.step) << c.last << " -> " << c.now;
    EXPECT_EQ(KVM_PORT_EPOCH_OFFSET, 1009843200);
}

TEST(KvmPortTables, LocalesAndThePlatformValue) {
    EXPECT_STREQ(kvm_port_locale(35), "en-US");
    EXPECT_STREQ(kvm_port_locale(2), "de");
    EXPECT_STREQ(kvm_port_locale(16), "ar");
    EXPECT_STREQ(kvm_port_locale(0), "en");
    EXPECT_STREQ(kvm_port_locale(45), "en");
    // The version starts after a V of either case, with or without a space, and ends at the next
    // blank or line feed, so the date line and the word beta are dropped.
    EXPECT_EQ(kvm_port_platform_value("R740", "V 7.40p\n18-12-26"), "R740/7.40p");
    EXPECT_EQ(kvm_port_platform_value("R740", "v7.40 beta"), "R740/7.40");
    // At most 23 characters in all: one inside, one over.
    EXPECT_EQ(kvm_port_platform_value("ABCDEFGHIJKLMNOPQRSTU", "V 1"), "ABCDEFGHIJKLMNOPQRSTU/1");
    // 21 letters, the slash and "12" would make 24 characters, so the final 2 is cut.
    EXPECT_EQ(kvm_port_platform_value("ABCDEFGHIJKLMNOPQRSTU", "V 12"), "ABCDEFGHIJKLMNOPQRSTU/1");
    // The first argument alone has 26 characters here, over the limit before any slash or version
    // is added; only the length of the result is checked.
    EXPECT_EQ(kvm_port_platform_value("ABCDEFGHIJKLMNOPQRSTUVWXYZ", "V 1").size(), KVM_PORT_PLATFORM_MAX);
}

TEST(KvmPortTables, SystemPropertyRows) {
    ::unsetenv("TRELL_ENABLE_HTTP_WIRE");
    struct Case {
        const char* key;
        bool found;
        const char* value;
    } fixed[] = {
        {"microedition.configuration", true, "CLDC-1.0"},
        {"microedition.profiles", true, "MIDP-1.0"},
        {"microedition.encoding", true, "ISO-8859-1"},
        {"network.location", false, ""},
        {"ENABLE_HTTP_WIRE", false, ""},  // no suite runs: no flag, no variable
        {"no.such.key", false, ""},
    };
    for (const Case& c : fixed) {
        // Starts as true so that a row expecting false passes only if the call writes the flag.
        bool found = true;
        EXPECT_EQ(kvm_port_property(c.key, &found), c.value) << c.key;
        EXPECT_EQ(found, c.found) << c.key;
    }
    bool found = false;
    ::setenv("TRELL_ENABLE_HTTP_WIRE", "wire", 1);
    EXPECT_EQ(kvm_port_property("ENABLE_HTTP_WIRE", &found), "wire") << "falls through to the variable";
    ::unsetenv("TRELL_ENABLE_HTTP_WIRE");
    PhoneConfig* config = SimConfigGet();
    const struct {
        const char* use;
        const char* proxy;
        bool found;
        const char* value;
    } proxies[] = {{"TRUE", ":", false, ""}, {"TRUE", "", false, ""}, {"true", "proxy:8080", true, "proxy:8080"},
                   {"false", "proxy:8080", false, ""}};
    // Only the row with "true" and a host with a port yields the property. A lone colon or an
    // empty string gives not found, and "false" hides a proxy that is filled in.
    for (const auto& p : proxies) {
        config->SetProperty("UseHTTPProxy", p.use);
        config->SetString("HttpProxy", p.proxy, 0);
        EXPECT_EQ(kvm_port_property("microedition.http_proxy", &found), p.value) << p.use << " " << p.proxy;
        EXPECT_EQ(found, p.found);
    }
    // The configuration outlives this test, and the last row left proxy:8080 in it, so both
    // settings are put back.
    config->SetProperty("UseHTTPProxy", "false");
    config->SetString("HttpProxy", "", 0);
}

// The class ending is refused in any mix of case, but only at the end of the name. Two dots are
// refused as a whole path part, with either kind of slash, while "..x" is an ordinary name. A
// leading slash or backslash and an empty name are refused too.
TEST(KvmPortTables, ResourceNames) {
    const struct {
        const char* name;
        bool ok;
    } cases[] = {
        {"res/a.png", true}, {"a.CLASS", false},    {"a.Class", false},  {"x.class.txt", true}, {"../x", false},
        {"a/../x", false},   {"..\\x", false},      {"/etc/passwd", false}, {"\\x", false},     {"..x/y", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(kvm_port_resource_name_ok(c.name), c.ok) << c.name;
}

TEST(KvmPortTables, TheConsoleRingWritesLinesAndLosesTheOldestWhenFull) {
    KvmConsoleRing ring;
    std::string out;
    for (char c : std::string("ab\rcd\fe")) ring.put(c, out);
    EXPECT_EQ(out, "ab\ncd\n") << "return and form feed end lines; a part without one waits";
    out.clear();
    ring.put('\n', out);
    EXPECT_EQ(out, "e\n");
    out.clear();
    // 1023 characters without a line feed: the oldest is lost and the rest
    // ends with one.
    std::string long_line;
    for (int i = 0; i < 1023; ++i) long_line += static_cast<char>('a' + i % 26);
    for (char c : long_line) ring.put(c, out);
    // The 1023rd character makes the ring write by itself: the leading a is gone, and 1022
    // characters and a line feed come out.
    EXPECT_EQ(out, long_line.substr(1) + "\n");
    out.clear();
    // One character less fits and waits.
    KvmConsoleRing fits;
    for (int i = 0; i < 1022; ++i) fits.put('x', out);
    EXPECT_EQ(out, "");
    // With true, the flush writes the waiting part and ends it with a line feed that was never put
    // in.
    fits.flush(out, true);
    EXPECT_EQ(out, std::string(1022, 'x') + "\n");
}

// What the console wrote is taken by a test's own thread while the Java
// task goes on writing: nothing is lost or torn (a booted test's reader
// freed the text under the writer).
TEST(KvmPortTables, TheConsoleIsTakenWhileItIsWritten) {
    // The console is shared by the whole process; text left by earlier tests would upset the count
    // below.
    kvm_port_console_take();
    constexpr int kWrites = 20000;
    std::thread writer([] {
        for (int i = 0; i < kWrites; ++i) kvm_port_trace_seen("ab");
    });
    std::string taken;
    while (taken.size() < 2u * kWrites) {
        taken += kvm_port_console_take();
        if (taken.size() >= 2u * kWrites) break;
        std::this_thread::yield();
    }
    // The join comes before the last take, so anything written beyond the expected 40,000
    // characters is caught by the size check. It also has to come before the first ASSERT, since a
    // failing one returns and destroying a joinable thread ends the process.
    writer.join();
    taken += kvm_port_console_take();
    ASSERT_EQ(taken.size(), 2u * kWrites);
    // Each write is two characters, so every even offset must begin a whole "ab"; a lost or
    // doubled character would shift the pairs.
    for (std::size_t i = 0; i < taken.size(); i += 2) ASSERT_EQ(taken.compare(i, 2, "ab"), 0) << "at " << i;
}

// The package is dropped, the rest is split before its capitals and a trailing Exception is
// removed, unless it is the whole name. Error stays as a word.
TEST(JamTexts, ReadableNamesAndTheirLimit) {
    char out[64];
    const struct {
        const char* cls;
        const char* readable;
    } cases[] = {
        {"java.lang.IllegalArgumentException", "Illegal Argument"},
        {"java.lang.NullPointerException", "Null Pointer"},
        {"java.lang.OutOfMemoryError", "Out Of Memory Error"},
        {"Exception", "Exception"},
        {"a.B", "B"},
        // 48 characters stay; 49 are cut to 45 and "...".
        {"x.Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"x.Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "Aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa..."},
    };
    for (const auto& c : cases) {
        jam_readable_name(c.cls, out, sizeof out);
        EXPECT_STREQ(out, c.readable) << c.cls;
    }
}

TEST(JamMemoryTest, TheLimitAndTheBlockSize) {
    os_mem_ready_once();
    jam_mem_init(JAM_MEM_LIMIT);
    // Blocks are booked to the application set at the time of the call, which is what the release
    // by application below relies on.
    jam_mem_app_set(1);
    EXPECT_EQ(jam_mem_alloc(JAM_MEM_BLOCK_MAX), nullptr) << "65,535 bytes or more fail";
    void* big = jam_mem_alloc(JAM_MEM_BLOCK_MAX - 1);
    ASSERT_NE(big, nullptr);
    // Up to one byte below the limit.
    void* rest = jam_mem_alloc(JAM_MEM_LIMIT - (JAM_MEM_BLOCK_MAX - 1) - 1);
    ASSERT_NE(rest, nullptr);
    // The total is one byte below the limit, and a single byte more would reach it, so the limit
    // itself can't be filled.
    EXPECT_EQ(jam_mem_alloc(1), nullptr);
    EXPECT_EQ(jam_mem_counters().total, JAM_MEM_LIMIT - 1);
    jam_mem_free(rest);
    jam_mem_app_set(2);
    void* other = jam_mem_alloc(100);
    // This block comes from the system's allocator, so its size has to be passed along; its 40
    // bytes then count with the 100 of the other block.
    void* tracked = jam_mem_track(os_block_alloc(40), 40);
    ASSERT_NE(tracked, nullptr);
    EXPECT_EQ(jam_mem_counters().total, JAM_MEM_BLOCK_MAX - 1 + 140);
    // Releases the big block of application 1, so that pointer is dead from here on; the 140 bytes
    // of application 2 stay.
    jam_mem_free_app(1);
    EXPECT_EQ(jam_mem_counters().total, 140u);
    int local = 0;
    jam_mem_free(&local);  // not ours: ignored
    jam_mem_free(other);
    jam_mem_untrack_free(tracked);
    EXPECT_EQ(jam_mem_counters().total, 0u);
    // The peak keeps the highest total reached, even after every block has been given back.
    EXPECT_EQ(jam_mem_counters().peak, JAM_MEM_LIMIT - 1);
    EXPECT_EQ(jam_mem_alloc_checked(0), nullptr);
    jam_mem_init(0);
}

}  // namespace
