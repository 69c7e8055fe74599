// The profile server stand-in's request handling on arbitrary bytes: it
// reads a copy of exactly the request's bytes (so that a read past them is
// seen by the sanitizer); every answer and indication must be well framed
// and the store must stay within its profiles.
#include "upf_server_standin_fuzz_entry.h"

#include <cstdlib>
#include <vector>

#include "UPfServer.h"

namespace {

void Check(bool ok) {
    // Unlike assert, this stays active in builds with NDEBUG, and the fuzzer reports the abort as
    // a crash.
    if (!ok) std::abort();
}

void CheckIndication(const std::vector<std::uint8_t>& m) {
    // Byte 7 is the data length after an 8-byte head: 3 data bytes make 11 in all. The size test
    // comes first so that the later indexes are valid.
    Check(m.size() >= 8 && m[0] == 0 && m[1] == UPF_SETTING_CHANGED_IND && m.size() == 8u + m[7]);
    Check(m[2] >= 1 && m[2] <= UPF_PROFILES && m[3] < UPF_SETTINGS);
}

void CheckAnswer(const std::vector<std::uint8_t>& request, const std::vector<std::uint8_t>& a) {
    // No answer is accepted for any request; an answer needs a request of at least two bytes and
    // repeats its first.
    if (a.empty()) return;
    Check(request.size() >= 2 && a[0] == request[0]);
    switch (request[1]) {
    case UPF_SETTINGS_READ_REQ: {
        Check(a.size() >= 4 && a[1] == UPF_SETTINGS_READ_RESP);
        // Each block must be backed by 4 request bytes: 2 blocks need a request of at least 12.
        Check(4u + a[3] * 4u <= request.size() || a[3] == 0);
        std::size_t at = 4;
        for (unsigned i = 0; i < a[3]; ++i) {
            // A block's length is a multiple of 4 that covers its 8-byte head and its data: 5 data
            // bytes need at least 16. Being 8 or more, it also moves the walk forward.
            Check(at + 8 <= a.size() && a[at] == 2 && a[at + 1] % 4 == 0 && a[at + 1] >= 8u + a[at + 7]);
            Check(a[at + 3] >= 1 && a[at + 3] <= 8);
            at += a[at + 1];
        }
        // Catches both trailing bytes and a last block whose length runs past the end.
        Check(at == a.size());
        break;
    }
    case UPF_SETTINGS_WRITE_REQ:
        Check(a.size() == 4u + a[3] * 8u && a[1] == UPF_SETTINGS_WRITE_RESP);
        for (unsigned i = 0; i < a[3]; ++i) Check(a[4 + i * 8] == 4 && a[8 + i * 8] >= 1 && a[8 + i * 8] <= 9);
        break;
    case UPF_ACTIVE_REQ: Check(a.size() == 4 && a[3] >= 1 && a[3] <= UPF_PROFILES); break;
    case UPF_ACTIVATE_REQ:
    case UPF_SETTING_RESET_REQ: Check(a.size() == 4 && a[2] >= 1 && a[2] <= 9 && a[3] == 0); break;
    // A request of any other type must stay unanswered.
    default: Check(false);
    }
}

}  // namespace

int upf_server_standin_fuzz_one(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> request(data, data + size);
    const UpfStandinOutput out = upf_server_standin_handle(request.empty() ? nullptr : request.data(), request.size());
    CheckAnswer(request, out.answer);
    for (const auto& m : out.before) CheckIndication(m);
    for (const auto& m : out.after) CheckIndication(m);
    const std::uint8_t active = upf_server_standin_active(), previous = upf_server_standin_previous();
    // Checked before the active number is used to look up the name.
    Check(active >= 1 && active <= UPF_PROFILES && previous >= 1 && previous <= UPF_PROFILES);
    const std::vector<std::uint8_t> name = upf_server_standin_profile_setting(active, UPF_SETTING_NAME);
    Check(name.size() >= 2 && name.size() <= UPF_NAME_MAX_BYTES && name.size() % 2 == 0);
    return 0;
}
