// The fuzz entry of the SMS server, shared by the libFuzzer target and the
// replay test: the server made without the framework (its messages,
// primitives and timer going to sinks that free them), then fed a series of
// inputs cut from `data`:
//   [length n][kind k][n bytes]...
// kind 0: 0xC80 with its bytes {flags, centre length c, c centre bytes,
//         the TPDU} (flags bit 0: the TPDU length byte is the byte after
//         the centre, else the TPDU's size);
// kinds 1 to 7: a request of resource 0x02 whose message id (byte 1) is
//         0x02, 0x06, 0x0B, 0x0E, 0x12, 0x20 or the routed answer 0x09;
// kind 8: a SIM server reply or indication (resource 0x09);
// kind 9: a message of another server (byte 0 of the bytes picks 0x14,
//         0x0A, 0x31, 0x43 or 0x02, the rest is the payload);
// kind 10: another primitive (byte 0 picks 0xC81 to 0xC8B, the rest its
//         report, page or fields);
// kind 11: the supervision timer's expiry when it runs.
// Whatever the bytes, the server must neither crash nor read outside what
// it got, and once it is stopped every block it took is back.
#pragma once

#include <cstddef>
#include <cstdint>

int sms_server_fuzz_one(const std::uint8_t* data, std::size_t size);
// The same kinds as records of the entry's input (for seeds).
enum SmsServerFuzzKind : std::uint8_t {
    SMS_FUZZ_RECEIVED = 0,
    SMS_FUZZ_SEND = 1,
    SMS_FUZZ_PORTS = 2,
    SMS_FUZZ_CB_TOPICS = 3,
    SMS_FUZZ_CB_ROUTING = 4,
    SMS_FUZZ_PARAMS_WRITE = 5,
    SMS_FUZZ_SPLIT = 6,
    SMS_FUZZ_ROUTED_ANSWER = 7,
    SMS_FUZZ_SIM = 8,
    SMS_FUZZ_OTHER = 9,
    SMS_FUZZ_PRIMITIVE = 10,
    SMS_FUZZ_TIMER = 11,
};
