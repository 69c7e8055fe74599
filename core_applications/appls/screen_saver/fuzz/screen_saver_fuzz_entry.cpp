// The screen saver's decoders of stored and received bytes under arbitrary
// input (screen_saver_fuzz_entry.h). Each input is copied into a block of
// its own size, so that a read past it is caught by the sanitizers.
#include "screen_saver_fuzz_entry.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "screen_saver_app.h"

namespace {
void Check(bool ok) {
    if (!ok) std::abort();
}
}  // namespace

int scrsaver_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::vector<std::uint8_t> body(data + 1, data + size);
    const std::uint8_t* p = body.empty() ? nullptr : body.data();
    const auto n = static_cast<std::uint32_t>(body.size());
    switch (data[0] % 3) {
        case 0: {
            ScrsaverSettings s{};
            const bool ok = scrsaver_record_decode(p, n, &s);
            Check(ok == (n >= SCRSAVER_RECORD_SIZE));
            if (!ok) break;
            std::uint8_t out[SCRSAVER_RECORD_SIZE];
            ScrsaverSettings written = s;
            scrsaver_record_encode(&written, out);
            ScrsaverSettings back{};
            Check(scrsaver_record_decode(out, sizeof out, &back));
            Check(back.image == written.image && back.on == written.on && back.second_on == written.second_on &&
                  back.second_code == written.second_code && back.second_value == written.second_value &&
                  back.second_seconds == written.second_seconds && back.second_kind == written.second_kind &&
                  back.active == written.active && back.code == written.code &&
                  back.user_seconds == written.user_seconds);
            if (s.code >> 12 == 7) Check(back.user_seconds == (s.code & 0xFFF));
            else Check(back.user_seconds == s.user_seconds);
            break;
        }
        case 1: scrsaver_clock_format(p, n, (data[0] & 0x80) != 0); break;
        default: Check(scrsaver_display_kind(p, n) <= 3); break;
    }
    return 0;
}
