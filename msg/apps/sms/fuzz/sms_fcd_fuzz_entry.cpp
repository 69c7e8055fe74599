/*
 * Runs one reply reader of the message list, picked by the first byte, on the remaining bytes.
 * What the readers return is not compared with anything, so a run shows only crashes and bad
 * memory accesses. An unlisted first byte does nothing.
 */
#include "sms_fcd_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "sms_alphabet.h"
#include "sms_fcd_lines.h"

int sms_fcd_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // A copy of exactly the reply's bytes, so a read past them is seen.
    std::vector<std::uint8_t> reply(data + 1, data + size);
    // An empty reply goes in as null with length 0, so a reader has to go by the length before it
    // touches the pointer.
    const std::uint8_t* p = reply.empty() ? nullptr : reply.data();
    const std::size_t n = reply.size();
    ucs2_char text[SMS_FCD_TEXT_CHARS + 1] = {'x', 0};
    ucs2_char sender[SMS_ADDRESS_CHARS] = {0};
    switch (data[0]) {
        case 0x0F: {
            SmsMessageHeader h;
            if (sms_fcd_header_read(p, n, &h)) {
                for (std::uint32_t filter = 0; filter < 4; ++filter) (void)sms_fcd_filter_keeps(filter, h);
                (void)sms_fcd_line_icon(5, h);
                (void)sms_fcd_line_icon(1, h);
                static const ucs2_char gateway[] = {'1', '2', '3', 0};
                (void)sms_fcd_line_text(h, gateway, text, sender);
            }
            break;
        }
        case 0x13: {
            auto* t = new SmsFcdFolderTable;
            (void)sms_fcd_folder_table_read(p, n, t);
            // The count is used whatever the read returned, so the reader has to leave it within
            // ids on failure too.
            for (std::uint8_t k = 0; k < t->count; ++k) (void)sms_fcd_kind_lists(0x109, t->ids[k]);
            delete t;
            break;
        }
        case 0x21: {
            std::uint16_t locations[SMS_FCD_MAX_MESSAGES];
            std::uint16_t count = 0;
            (void)sms_fcd_numbers_read(p, n, locations, &count);
            break;
        }
        case 0x34: (void)sms_fcd_sim_string_read(p, n, text); break;
        case 0x23: sms_fcd_email_subject_read(p, n, text); break;
        default: break;
    }
    return 0;
}
