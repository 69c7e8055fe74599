/*
 * Writes leveled trace lines to the simulator's debug output and keeps a small persistent log in
 * settings strings. A trace line is widened to UCS-2, formatted by the browser's own printf, given
 * a suffix with the running task's id and turned into UTF-8 on the way out. The persistent log has
 * its own switch, independent of the level, and moves round its slots as they fill.
 */
#include "rzx_logger_ujx.h"

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <string>

#include "SimTrace.h"
#include "rzx_mem_ujx.h"
#include "rzx_sprintf.h"
#include "rzx_string.h"
#include "wapsett_store.h"

namespace {

// The buffers' capacities in UCS-2 characters, terminator included.
constexpr int kFormatChars = 256;
constexpr int kLineChars = 2048;
constexpr int kSuffixChars = 32;

// The log's slots are strings of the WAP settings store of their own, after
// the settings' strings: slot n (1 to 4) is string 739 + n.
constexpr int kPersistentSlots = WAPSETT_LOG_SLOTS;
constexpr std::size_t kPersistentText = WAPSETT_LOG_SLOT_CHARACTERS;

std::uint16_t SlotString(int slot) { return static_cast<std::uint16_t>(WAPSETT_LOG_FIRST_STRING - 1 + slot); }

std::atomic<RZ_Int32> g_level{0};
std::atomic<bool> g_persistentOn{false};
int g_slot = 1;

}  // namespace

RZ_Int32 RZ_Logger_Log(RZ_Int32 level, const char* format, ...) {
    const RZ_Int32 current = g_level.load(std::memory_order_relaxed);
    // A line passes when its level is at most the current one: at the starting level 0, a line of
    // level 1 returns here before any formatting.
    if (current < level || !format) return current;

    // The format is widened into its buffer, cut to fit; the line is
    // formatted within its buffer.
    RZ_Ucs2 wide[kFormatChars];
    int n = 0;
    // Bytes from 0x80 up are sign-extended, so 0xE9 becomes 0xFFE9; ASCII is unchanged. The loop
    // stops one short to leave room for the terminator.
    for (; format[n] && n < kFormatChars - 1; ++n) wide[n] = static_cast<RZ_Ucs2>(static_cast<signed char>(format[n]));
    wide[n] = 0;
    RZ_Ucs2 line[kLineChars];
    line[0] = 0;
    va_list args;
    va_start(args, format);
    const int written = RZ_Str_Vsprintf(line, kLineChars - 1, wide, args);
    va_end(args);
    // A failed format leaves an empty line, and the suffix is still written.
    if (written < 0) line[0] = 0;
    else line[written] = 0;

    RZ_Ucs2 suffix[kSuffixChars];
    RZ_Ucs2 suffixFormat[kSuffixChars];
    RZ_Str_StrcpyConst(suffixFormat, " (Thread = %d)\n");
    RZ_Str_Sprintf(suffix, suffixFormat, static_cast<int>(RZ_Osu_GetCurrentThreadId()));

    std::string text;
    RZ_Logger_AppendUtf8(text, line);
    RZ_Logger_AppendUtf8(text, suffix);
    SimDebugOutput(text.c_str());
    return current;
}

RZ_Logger_Wide::RZ_Logger_Wide(const char* text) : text_{}, null_(text == nullptr) {
    // The array starts zeroed and the last element is never written, so the text is terminated
    // even when cut.
    for (std::size_t i = 0; text && text[i] && i + 1 < sizeof text_ / sizeof text_[0]; ++i)
        text_[i] = static_cast<unsigned char>(text[i]);
}

void RZ_Logger_SetLevel(RZ_Int32 level) { g_level.store(level, std::memory_order_relaxed); }

RZ_Int32 RZ_Logger_GetLevel() { return g_level.load(std::memory_order_relaxed); }

void RZ_Logger_LogPersistent(const char* message) {
    if (!g_persistentOn.load(std::memory_order_relaxed) || !message) return;
    const std::size_t length = std::strlen(message);
    RZ_ASSERT(length < kPersistentText + 1);
    char* old = nullptr;
    WapSett_ReadString(SlotString(g_slot), &old);
    const std::size_t oldLength = old ? std::strlen(old) : 0;
    std::string text;
    // The extra 1 is the separator. When old text, separator and message exceed the capacity, the
    // next slot is taken and its former contents are overwritten, slot 4 being followed by slot 1.
    if (oldLength + length + 1 > kPersistentText) {
        g_slot = g_slot % kPersistentSlots + 1;
        text = message;
    } else {
        text.assign(old ? old : "");
        text += ';';
        text += message;
    }
    WapSett_WriteString(SlotString(g_slot), text.c_str(), kPersistentText);
    // Freed only here because the joined text is built from it.
    if (old) WapSett_Free(old);
}

void RZ_Logger_SetPersistentForTest(bool on, int slot) {
    g_persistentOn.store(on);
    g_slot = slot;
}

int RZ_Logger_PersistentSlotForTest() { return g_slot; }

// Takes one to three bytes per unit by its size: 0x20AC comes out as E2 82 AC.
void RZ_Logger_AppendUtf8(std::string& out, const RZ_Ucs2* text) {
    for (; *text; ++text) {
        const RZ_Ucs2 c = *text;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}
