#include "net_rm_builders.h"

#include <cstring>
#include <initializer_list>

#include "gsm_lib.h"
#include "net_names.h"
#include "os_mem.h"
#include "rm_net.h"

void cs_net_nitz_names_send(NET_NITZ_NAMES* nitz_str) {
    if (!nitz_str) return;
    std::uint16_t mcc = 0, mnc = 0;
    gsm_plmn_to_mcc_mnc(nitz_str->plmn, &mcc, &mnc);
    std::uint8_t* full = cs_net_name_to_sub_block(nitz_str->full, mcc, NET_NAME_KIND_FULL);
    std::uint8_t* brief = cs_net_name_to_sub_block(nitz_str->short_name, mcc, NET_NAME_KIND_SHORT);
    os_block_dealloc(nitz_str->full);
    os_block_dealloc(nitz_str->short_name);
    nitz_str->full = nullptr;
    nitz_str->short_name = nullptr;
    if (!full && !brief) return;
    const std::uint16_t length = static_cast<std::uint16_t>((full ? full[1] : 0) + (brief ? brief[1] : 0));
    RM_BLOCK* b = rm_block_new(RM_NET_NITZ_NAMES_IND, 0);
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(length));
    if (!b || !data) {
        os_block_dealloc(b);
        os_block_dealloc(data);
        os_block_dealloc(full);
        os_block_dealloc(brief);
        return;
    }
    std::uint16_t at = 0;
    for (std::uint8_t* sb : {full, brief}) {
        if (!sb) continue;
        std::memcpy(data + at, sb, sb[1]);
        at = static_cast<std::uint16_t>(at + sb[1]);
        ++b->count;
        os_block_dealloc(sb);
    }
    b->data = data;
    b->length = length;
    b->cause = nitz_str->plmn[0];
    b->extra = nitz_str->plmn[1];
    b->spare[0] = nitz_str->plmn[2];
    rm_block_send(b);
}

void cs_net_nitz_time_send(const std::uint8_t* time, bool have_zone, std::uint8_t zone, bool have_dst,
                           std::uint8_t dst) {
    RM_BLOCK* b = rm_block_new(RM_NET_TIME_IND, 0);
    auto* data = static_cast<std::uint8_t*>(os_block_alloc(12));
    if (!b || !data) {
        os_block_dealloc(b);
        os_block_dealloc(data);
        return;
    }
    std::memset(data, 0, 12);
    data[0] = NET_SB_TIME;
    data[1] = 12;
    for (int i = 0; i < 6; ++i) data[2 + i] = time ? time[i] : NET_TIME_NOT_AVAILABLE;
    data[8] = have_zone ? zone : 0;
    data[9] = have_dst ? dst : NET_TIME_NOT_AVAILABLE;
    b->data = data;
    b->count = 1;
    b->length = 12;
    rm_block_send(b);
}

void cs_net_value_send(std::uint8_t value) {
    if (value == 200) return;
    const std::uint8_t mapped = value == 0 ? 0 : value == 1 ? 1 : 2;
    if (RM_BLOCK* b = rm_block_new(RM_NET_VALUE_IND, 0)) {
        b->cause = mapped;
        rm_block_send(b);
    }
}

void cs_net_cs_data_init_send() { rm_net_cs_data_init(); }
