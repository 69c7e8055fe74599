// Name requests and replies: the request for the entries that match a name,
// and the summary of a reply in a small name record.
#pragma once

#include <cstdint>

#include "ucs2.h"

struct kmf_name_record {
    ucs2_char* name;    // or null
    ucs2_char* second;  // or null
    std::uint8_t value; // 10 when not determined
    std::uint8_t type;  // 0 when not given
};

constexpr std::uint8_t KMF_NAME_VALUE_DEFAULT = 10;

// The payload of a new KMF message (message id 7, one sub-block 11 with the
// name; a name longer than the sub-block holds is cut). Null when memory is
// short.
std::uint8_t* kmf_name_msg_build(const ucs2_char* name);
// The summary of a reply, or null; the reply is not freed.
kmf_name_record* kmf_name_msg_parse(const std::uint8_t* reply, bool want_second, bool want_type);
void kmf_name_record_free(kmf_name_record* record);
