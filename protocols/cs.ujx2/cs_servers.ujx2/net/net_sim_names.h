// The SIM server's answers (0x0934) to the network server's name reads, as
// they arrive: the operator list (service 19), a network name record
// (service 20, its names converted into NET_SB_NAMEs) and the SIM name
// string (service 62). Every field is read within the payload.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gsm_lib.h"
#include "net_names.h"

constexpr std::uint8_t NET_SIM_SERVICE_OPER_LIST = 19;
constexpr std::uint8_t NET_SIM_SERVICE_NAME_RECORD = 20;
constexpr std::uint8_t NET_SIM_SERVICE_NAME_STRING = 62;
constexpr std::uint8_t NET_SIM_STATUS_OK = 1;
constexpr std::uint8_t NET_SIM_STATUS_EMPTY = 36;
constexpr std::uint16_t NET_SIM_SB_FULL_NAME = 0x0085;
constexpr std::uint16_t NET_SIM_SB_SHORT_NAME = 0x0086;

// Service 19: the entries (at most 50) into `list`; 0 entries unless the
// status is ok.
std::size_t net_sim_oper_list_parse(const std::uint8_t* payload, std::size_t length, NET_OPER_LIST_ENTRY* list);

struct NET_SIM_NAME_RECORD {
    std::uint8_t record;          // 0: none known
    std::uint8_t* full_name;      // NET_SB_NAME (phone OS block) or null
    std::uint8_t* short_name;
};
// Service 20: the record number (`asked` when the answer gives none) and
// its converted names; the caller frees them.
NET_SIM_NAME_RECORD net_sim_name_record_parse(const std::uint8_t* payload, std::size_t length, std::uint16_t mcc,
                                              std::uint8_t asked);
// Service 62: the name string (big-endian UCS-2 from byte 4, up to its
// terminator or the payload's end) into `out` (room characters with the
// terminator); returns its length.
std::size_t net_sim_name_string_parse(const std::uint8_t* payload, std::size_t length, gsm_ucs2* out,
                                      std::size_t room);
