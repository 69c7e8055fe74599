// The editor's intake fuzz entry under the regular sanitizer build: an
// e-mail reply and a long text cut at every length, then pseudo-random
// inputs; the buffer holds and stays terminated.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "sms_editor.h"
#include "sms_editor_fuzz_entry.h"
#include "sms_msg.h"

namespace sms_editor_fuzz_replay_test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Seven header bytes come first, then each character as two bytes, low byte first: u'x' (0x78)
// becomes 78 00. A text of n characters gives 7 + 2n bytes.
Bytes Input(std::uint8_t kind, std::uint8_t pid, std::uint8_t flags, std::uint8_t w, std::uint8_t h,
            const std::u16string& text) {
    Bytes b = {kind, 2, pid, 0, w, h, flags};
    for (char16_t c : text) {
        b.push_back(static_cast<std::uint8_t>(c));
        b.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return b;
}

TEST(SmsEditorFuzzReplay, LongTextsAndEmailFieldsStayInTheBuffer) {
    std::u16string long_body(700, u'x');
    std::u16string subject(60, u's');
    const Bytes inputs[] = {
        Input(1, 50, 0, 0, 0, u"a@b.example (" + subject + u") " + long_body),
        Input(2, 0, 1, 72, 28, long_body),
        Input(0, 50, 3, 255, 255, u"not an address " + long_body),
        Input(1, 50, 0, 0, 0, u"a@b.example ##" + subject + u"# body"),
    };
    // The cut runs from 0 to the full size inclusive, so inputs also end inside the header and
    // between the two bytes of a character.
    for (const Bytes& in : inputs)
        for (std::size_t n = 0; n <= in.size(); ++n) ASSERT_EQ(sms_editor_fuzz_one(in.data(), n), 0);
    // A body of 700 characters keeps 539.
    SmsMessage* m = sms_msg_new();
    m->text = static_cast<ucs2_char*>(sms_buf_alloc((long_body.size() + 1) * sizeof(ucs2_char)));
    for (std::size_t i = 0; i < long_body.size(); ++i) m->text[i] = long_body[i];
    ucs2_char buffer[SMSMO_TEXT_UNITS + 1] = {};
    // A guard unit just past the SMSMO_TEXT_UNITS units the editor may fill; a write one unit too
    // far would change it.
    buffer[SMSMO_TEXT_UNITS] = 0xBEEF;
    smsmo_own_text(m, buffer);
    std::size_t n = 0;
    while (buffer[n]) ++n;
    EXPECT_EQ(n, 539u);
    EXPECT_EQ(buffer[SMSMO_TEXT_UNITS], 0xBEEF);
    sms_msg_free(m);
}

TEST(SmsEditorFuzzReplay, PseudoRandomInputsRunClean) {
    // The fixed seed gives the same inputs on each run, so a failing round can be repeated.
    std::mt19937 random(101);
    Bytes input;
    for (int i = 0; i < 3000; ++i) {
        input.resize(i % 10 == 0 ? random() % 1600 : random() % 80);
        // About one byte in three comes from characters the e-mail forms above use; % 6 keeps the
        // literal's final zero out of the draw.
        for (auto& b : input) b = static_cast<std::uint8_t>(random() % 3 == 0 ? "(@) #a"[random() % 6] : random());
        ASSERT_EQ(sms_editor_fuzz_one(input.data(), input.size()), 0);
    }
}

}  // namespace
}  // namespace sms_editor_fuzz_replay_test
