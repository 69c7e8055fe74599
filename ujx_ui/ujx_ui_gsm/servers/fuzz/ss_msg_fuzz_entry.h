// One input of the fuzzing of the SS messages' readers (ss_msg_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// Byte 0 picks the reader: the unpack of SS_SERVICE_REQ, SS_SERVICE_RESP,
// SS_RAW_RESULT_IND, SS_ERROR_RESP, SS_USSD_REQ, SS_USSD_IND, SS_NOTIFY_IND,
// or the USSD string decoding (byte 1 the output's room, the rest the
// record, cut to its count). Each reads a copy of exactly its bytes, so that
// a read past them is seen by the sanitizer. Aborts when a reader gives a
// result its input does not allow, fills a record from a payload it refuses,
// or a packed record does not read back the same; returns 0.
int ss_msg_fuzz_one(const std::uint8_t* data, std::size_t size);
