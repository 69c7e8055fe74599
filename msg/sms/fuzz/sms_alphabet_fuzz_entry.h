// Fuzz entries of the SMS library's decoders of received bytes. Each takes
// the input as the bytes a peer sent, decodes them within their length and
// checks what came out; 0 always (a failed check aborts).
#pragma once

#include <cstddef>
#include <cstdint>

// The input is an SMS parameter sub-block 0x0B (as in the SMS server's
// reply 0x15); what it yields is built into a sub-block again, which must
// parse to the same name and header.
int sms_params_fuzz_one(const std::uint8_t* data, std::size_t size);
// The input is septets of a received message (gsm7_to_ucs2; the text must
// come back through ucs2_to_gsm7) and, read again, an address field of
// either kind.
int sms_gsm7_fuzz_one(const std::uint8_t* data, std::size_t size);
// The input is a cell broadcast page: the first byte its data coding
// scheme, the rest its content (cb_page_text_decode, cb_page_gsm7_to_8bit).
int sms_cb_page_fuzz_one(const std::uint8_t* data, std::size_t size);
