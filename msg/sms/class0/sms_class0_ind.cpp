// The class-0 application's readers of outside input: the SMS server's
// received-message indication and the SMS memory server's write answer.
#include <cstdio>
#include <cstring>

#include "sms_class0.h"
#include "sms_msg.h"
#include "sms_server_msg.h"

namespace {

// The indication: the fixed part, then the sub-block from byte 8.
constexpr std::uint32_t kIndFixed = 8;
constexpr std::uint32_t kSbDcs = 4;  // the deliver's data coding byte

void Log(const char* what) { std::fprintf(stderr, "SMS_CLASS0 : %s\n", what); }

}  // namespace

std::uint8_t* smsclass0_class0_subblock(const std::uint8_t* ind, std::uint32_t length) {
    if (!ind || length < kIndFixed + 2) {
        if (ind) Log("an indication too short; dropped");
        return nullptr;
    }
    if (ind[7] != 1 || ind[8] != SMS_SB_DELIVER) return nullptr;  // not one deliver: not ours
    const std::uint32_t sb = ind[9];
    if (sb < kSbDcs + 1 || sb > length - kIndFixed) {
        Log("a deliver sub-block whose length passes the indication; dropped");
        return nullptr;
    }
    const std::uint8_t dcs = ind[kIndFixed + kSbDcs];
    if ((dcs & 0xD3) != 0x10 && (dcs & 0xFB) != 0xF0) return nullptr;  // not class 0
    auto* copy = static_cast<std::uint8_t*>(sms_buf_alloc(sb));
    if (copy) std::memcpy(copy, ind + kIndFixed, sb);
    if (!copy) Log("no memory for the message; dropped");
    return copy;
}

bool smsclass0_write_status(const std::uint8_t* answer, std::uint32_t length, std::uint8_t* status) {
    if (!answer || length < 3) return false;
    *status = answer[2];
    return true;
}

