// Stand-in for the SS message functions of the supplementary services
// (ss_msg_unpack2, ss_msg_unpack3, ss_msg_unpack4), which read the SS
// server's answers (SsServer.h) into the records their callers keep.
// Deleted by the issue that builds the SS server.
#pragma once

#include <cstdint>

// SS_SERVICE_RESP (0x02): the message from byte 2 on; the first byte is the
// result code.
constexpr std::uint32_t SS_MSG2_RECORD_SIZE = 464;
struct SsMsg2Record {
    std::uint8_t bytes[SS_MSG2_RECORD_SIZE];
};

// SS_RAW_RESULT_IND (0x03): its byte 3, the length L of its byte 2 and the
// L bytes from its byte 4.
struct SsMsg3Record {
    std::uint8_t value;
    std::uint8_t length;
    std::uint8_t data[255];
};
static_assert(sizeof(SsMsg3Record) == 257, "the raw result record is 257 bytes");

// SS_ERROR_RESP (0x04): its bytes 3 (the kind), 4 (the value), 5 and 6.
struct SsMsg4Record {
    std::uint8_t kind;
    std::uint8_t value;
    std::uint8_t extra[2];
};
static_assert(sizeof(SsMsg4Record) == 4, "the error record is 4 bytes");

// Each reads `payload` of `length` bytes (kmf_payload_available) into the
// record, bytes the message does not carry zero; false (the record zeroed)
// when the message id is another or the message is shorter than its fixed
// bytes or than the length it gives.
bool ss_msg_unpack2(const std::uint8_t* payload, std::uint32_t length, SsMsg2Record* out);
bool ss_msg_unpack3(const std::uint8_t* payload, std::uint32_t length, SsMsg3Record* out);
bool ss_msg_unpack4(const std::uint8_t* payload, std::uint32_t length, SsMsg4Record* out);
