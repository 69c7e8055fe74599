#include "net_fuzz.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "net_names.h"
#include "net_oper_record.h"
#include "net_sim_names.h"
#include "os_mem.h"

int net_name_fuzz_one(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || data[0] + 1u > size) return 0;
    // Exactly the element's bytes: a read past them is a fault.
    std::vector<std::uint8_t> element(data, data + data[0] + 1u);
    for (const std::uint16_t mcc : {1, 999}) {
        std::uint8_t* sb = cs_net_name_to_sub_block(element.data(), mcc, NET_NAME_KIND_FULL);
        if (!sb) continue;
        if (sb[0] != NET_SB_NAME || sb[1] % 4 != 0 || sb[1] > 252 || 6u + 2u * sb[5] > sb[1]) std::abort();
        os_block_dealloc(sb);
    }
    // The same bytes as a SIM operator list of 8-byte entries.
    std::vector<NET_OPER_LIST_ENTRY> list(size / sizeof(NET_OPER_LIST_ENTRY));
    if (!list.empty()) std::memcpy(list.data(), data, list.size() * sizeof(NET_OPER_LIST_ENTRY));
    const std::uint8_t plmn[3] = {0x42, 0xF4, 0x10};
    net_oper_list_record(list.data(), list.size(), plmn, static_cast<std::uint16_t>(size));
    // The same bytes as a set request's sub-blocks, their count first.
    std::vector<std::uint8_t> pieces(data + 1, data + size);
    NET_OPER_RECORD record{};
    if (std::uint8_t* gathered = net_oper_record_gather(pieces.data(), pieces.size(), data[0], &record))
        os_block_dealloc(gathered);
    // The same bytes as the SIM server's answers to the name reads.
    std::vector<std::uint8_t> answer(data, data + size);
    NET_OPER_LIST_ENTRY entries[NET_OPER_LIST_MAX];
    if (net_sim_oper_list_parse(answer.data(), answer.size(), entries) > NET_OPER_LIST_MAX) std::abort();
    const NET_SIM_NAME_RECORD names = net_sim_name_record_parse(answer.data(), answer.size(), 1, 1);
    os_block_dealloc(names.full_name);
    os_block_dealloc(names.short_name);
    gsm_ucs2 text[64];
    net_sim_name_string_parse(answer.data(), answer.size(), text, 64);
    return 1;
}
