// The MMS PDU: writing a message as the octets of an MMS PDU (measured
// first, then written into exactly that many octets) and reading a PDU back
// into a new message.
#pragma once

#include <cstdint>

#include "mms_message.h"
#include "mms_wsp.h"

// The decoder's limits: entries of a multipart body (nested ones included),
// levels of multipart parts below the message body, addresses of "To",
// "Cc" and "Bcc" together.
inline constexpr std::uint32_t MMS_PDU_MAX_ENTRIES = 20;
inline constexpr std::uint32_t MMS_PDU_MAX_NESTING = 3;
inline constexpr std::uint32_t MMS_PDU_MAX_ADDRESSES = 10;

// The number of octets mms_pdu_encode would write, with the same checks.
// With validate, the message must be an m-send-req (with "Content-Type"
// and an address), an m-notifyresp-ind (with "X-Mms-Status") or an
// m-acknowledge-ind, each holding type, transaction id and version: else
// MMS_ERR_UNKNOWN.
MmsResult mms_pdu_measure(MmsMessage& message, bool validate, std::uint32_t& length);
// Writes the PDU into buffer; length: the octets written (0 on failure, and
// the buffer may then hold part of the PDU).
MmsResult mms_pdu_encode(MmsMessage& message, std::uint8_t* buffer, std::uint32_t capacity, bool validate,
                         std::uint32_t& length);
// Reads a PDU held in a phone memory block (os_block_alloc) of `length`
// octets into a new message, which keeps the block and borrows its values
// from it (it is in encoded form). The decoder takes the block in every
// case: when no message comes back, it has been freed. A message comes back
// whenever at least one header field was read, also with a result other
// than MMS_OK. Results: MMS_OK, MMS_ERR_NOMEM, or MMS_ERR_FORMAT for every
// other fault of the PDU.
MmsResult mms_pdu_decode(std::uint8_t* data, std::uint32_t length, MmsMessage*& message);
