// The fuzz entry of the cell broadcast application's readers.
#include "cb_app_fuzz_entry.h"

#include <cstring>
#include <vector>

#include "cb_app_readers.h"
#include "cb_lib.h"
#include "sms_msg.h"

int cb_app_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t kind = data[0] % 3;
    // A copy of exactly the input's bytes, so that a read past them is seen.
    std::vector<std::uint8_t> body(data + 2, data + size);
    const std::uint8_t* p = body.empty() ? nullptr : body.data();
    switch (kind) {
    case 0: {
        std::uint16_t ids[CBMM_SIM_TOPICS_MAX];
        std::uint8_t count = 0;
        if (cb_reply_sim_topics(p, body.size(), data[1], ids, &count) && count > CBMM_SIM_TOPICS_MAX) __builtin_trap();
        (void)cb_reply_sim_ok(p, body.size(), data[1]);
        break;
    }
    case 1: {
        CbNetRecord r;
        cb_net_record_read(p, body.size(), data[1], &r);
        break;
    }
    default: {
        CbPage* page = cb_page_from_bytes(p, body.size());
        if (page) {
            if (ucs2_char* t = cb_page_text(page)) sms_buf_free(t);
            sms_buf_free(page);
        }
        break;
    }
    }
    return 0;
}
