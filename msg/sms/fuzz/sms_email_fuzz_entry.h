// One input of the e-mail text splitter's and the picture message reader's
// fuzzing (sms_email_fuzz_entry.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

// The input as a text (pairs of bytes, up to the first zero or the end) is
// split into e-mail fields and checked as an address; its bytes are read as
// picture message content. Each field found is checked against the text:
// the address is a valid one, no field is empty and every field is part of
// the text, which stays as it was. Aborts on a wrong result; returns 0.
int sms_email_fuzz_one(const std::uint8_t* data, std::size_t size);
