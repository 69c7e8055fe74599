// The fuzz entry of the chat's reading of the SMS server's messages
// (sms_chat_fuzz_entry.h).
#include "sms_chat_fuzz_entry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "os_mem.h"
#include "sms_chat.h"
#include "sms_history.h"
#include "sms_server_msg.h"

namespace {

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "sms_chat_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

int sms_chat_fuzz_one(const std::uint8_t* data, std::size_t size) {
    // An exact copy, so that a read past the message is caught.
    std::unique_ptr<std::uint8_t[]> p(new std::uint8_t[size ? size : 1]);
    if (size) std::memcpy(p.get(), data, size);
    // The number of live phone blocks is taken before any call, so that whatever the reading
    // leaves allocated shows at the end.
    const std::size_t live_before = os_live_blocks_for_test().size();

    const int status = smschat_registration_status(p.get(), size);
    // Below three bytes the status must be -1; from three on it must equal byte 2.
    if (size < 3 ? status != -1 : status != p[2]) fail("the registration status is not byte 2");

    SmsHistoryViewEntry* e = smschat_received_entry(p.get(), size);
    const bool deliver = size >= 6 && p[3] != 0 && p[4] == SMS_SB_DELIVER;
    // This holds in one direction: an entry requires a deliver sub-block, but a message with one
    // may still give no entry.
    if (e && !deliver) fail("an entry from a message without its deliver sub-block");
    if (e) {
        if (e->direction != SMS_HISTORY_RECEIVED) fail("a received entry of another direction");
        if (e->parts == 0) fail("an entry of no parts");
        if (e->shown_now != 1 || !e->title || !e->soft_key) fail("an entry not shown now");
        if (e->text) {
            // Counting stops one unit past the limit, so a text without its terminator is reported
            // instead of being followed further.
            std::size_t n = 0;
            while (n <= SMSCHAT_TEXT_UNITS && e->text[n]) ++n;
            if (n > SMSCHAT_TEXT_UNITS) fail("an entry text beyond the text limit");
        }
        sms_history_entry_free(e);
    }
    // Compared after the entry is freed, so it covers the entry's own blocks as well as working
    // blocks.
    if (os_live_blocks_for_test().size() != live_before) fail("phone memory blocks left behind");
    return 0;
}
