// The monitor's field-test items: counters of the product parameter store,
// the kernel's queue peaks, block sets and task names, the OS error record
// and the task-index set.
#include <cstring>
#include <vector>

#include "mon_ftd.h"
#include "mon_ppc.h"
#include "mon_prod.h"
#include "os.h"
#include "os_mem.h"
#include "hw_board.h"
#include "pmm.h"
#include "mon_init.h"

namespace {

std::uint8_t task_index_set = 1;

int Counter(std::uint16_t, std::uint8_t* sb, std::uint32_t) {
    const std::uint32_t n = mon_ppc_item_read_sb(sb);
    return n == 0 ? -1 : static_cast<int>(n);
}

int QueuePeaks(std::uint16_t id, std::uint8_t* sb, std::uint32_t room) {
    std::uint8_t normal[64] = {}, fast[64] = {};
    os_msg_peaks_get(normal, fast);
    const std::uint32_t n = room < 49 ? room : 49;
    std::memcpy(sb + 4, id == 0x0F03 ? normal : fast, n);
    return static_cast<int>(n);
}

int TaskQueuePeak(std::uint16_t id, std::uint8_t* sb, std::uint32_t) {
    std::uint8_t normal[64] = {}, fast[64] = {};
    os_msg_peaks_get(normal, fast);
    unsigned task;
    bool is_fast = false;
    if (id >= 0x0F80 && id <= 0x0F9F) task = id - 0x0F80;
    else if (id >= 0x1F00 && id <= 0x1F07) task = 32 + id - 0x1F00;
    else { task = id - 0x1F0F; is_fast = true; }
    if (task_index_set == 2 || task >= 49) return -1;
    sb[3] = is_fast ? fast[task] : normal[task];
    return 0;
}

int BlockSet(std::uint16_t id, std::uint8_t* sb, std::uint32_t) {
    const bool allocated = id < 0x0F40;
    const os_block_set_stats s = os_block_set_stats_get((id - (allocated ? 0x0F30 : 0x0F40)) & 0x0F);
    const std::uint16_t v = allocated ? s.allocated : s.free_count;
    sb[3] = static_cast<std::uint8_t>(v > 255 ? 255 : v);
    return 0;
}

int TaskName(std::uint16_t id, std::uint8_t* sb, std::uint32_t) {
    if (task_index_set == 2) return -1;
    const char* name = os_task_name_lookup(static_cast<os_task_id>(id - 0x203B));
    if (!name) name = "";
    const std::size_t n = std::min<std::size_t>(std::strlen(name), 12);
    std::memcpy(sb + 4, name, n);
    sb[4 + n] = 0;
    sb[3] = static_cast<std::uint8_t>(n + 1);
    return static_cast<int>(n + 1);
}

int ErrorSource(std::uint16_t, std::uint8_t* sb, std::uint32_t) {
    const os_error_record r = os_error_record_get();
    const std::size_t n = strnlen(r.source, sizeof r.source);
    std::memcpy(sb + 4, r.source, n);
    sb[4 + n] = 0;
    sb[3] = static_cast<std::uint8_t>(n + 1);
    return static_cast<int>(n + 1);
}

int IndexSwitch(std::uint16_t, std::uint8_t* sb, std::uint32_t) {
    task_index_set = task_index_set == 1 ? 2 : 1;
    sb[3] = 0;
    return 0;
}

int IndexSet(std::uint16_t, std::uint8_t* sb, std::uint32_t) {
    sb[3] = task_index_set;
    return 0;
}

std::vector<MonFtdItem> Build() {
    std::vector<MonFtdItem> t;
    auto add = [&t](unsigned first, unsigned last, std::uint8_t kind, std::uint16_t period, MonFtdValue v) {
        for (unsigned id = first; id <= last; ++id) t.push_back({static_cast<std::uint16_t>(id), kind, 7, period, v});
    };
    add(0x0F03, 0x0F04, 3, 0, QueuePeaks);
    add(0x0074, 0x0074, 4, 0, Counter);
    add(0x0F0A, 0x0F21, 4, 0, Counter);
    add(0x0F29, 0x0F29, 4, 0, Counter);
    for (unsigned id : {0x001Bu, 0x001Fu, 0x0020u, 0x0021u, 0x0040u}) add(id, id, 4, 1000, Counter);
    add(0x0023, 0x0027, 4, 1000, Counter);
    for (unsigned id : {0x002Au}) add(id, id, 4, 1000, Counter);
    add(0x002C, 0x0030, 4, 1000, Counter);
    for (unsigned id : {0x0033u, 0x0037u, 0x0038u, 0x003Au, 0x0044u, 0x0045u, 0x0047u, 0x0048u, 0x004Au, 0x0049u})
        add(id, id, 4, 1000, Counter);
    add(0x004B, 0x004E, 4, 1000, Counter);
    add(0x005F, 0x005F, 4, 1000, Counter);
    add(0x0062, 0x0064, 4, 1000, Counter);
    add(0x0066, 0x0066, 4, 1000, Counter);
    add(0x0065, 0x0065, 4, 1000, Counter);
    add(0x0067, 0x006B, 4, 1000, Counter);
    add(0x0E00, 0x0E00, 10, 0, mon_ftd_relayed_value);
    add(0x0E01, 0x0E05, 4, 0xFFFF, mon_ftd_relayed_value);
    add(0xFF50, 0xFF58, 4, 0xFFFF, mon_ftd_relayed_value);
    for (unsigned id : {0xFF20u, 0xFF21u, 0xFF23u, 0xFF24u, 0xFF60u, 0xFF25u, 0xFF26u, 0xFF28u, 0xFF29u, 0xFF61u, 0xFF2Au,
                        0xFF2Bu, 0xFF2Du, 0xFF2Eu, 0xFF62u, 0xFF30u, 0xFF31u, 0xFF33u, 0xFF34u, 0xFF63u, 0xFF35u, 0xFF36u,
                        0xFF38u, 0xFF39u, 0xFF64u, 0xFF3Au, 0xFF3Bu, 0xFF3Du, 0xFF3Eu, 0xFF65u, 0xFF40u, 0xFF41u, 0xFF43u,
                        0xFF44u, 0xFF66u, 0xFF45u, 0xFF46u, 0xFF48u, 0xFF49u, 0xFF67u, 0xFF70u, 0xFF5Bu, 0xFF5Cu, 0xFF59u,
                        0xFF5Eu, 0xFF5Fu, 0xFF5Au})
        add(id, id, 4, 0xFFFF, mon_ftd_relayed_value);
    add(0xFF80, 0xFF9D, 4, 0xFFFF, mon_ftd_relayed_value);
    add(0xFFA0, 0xFFE3, 4, 0xFFFF, mon_ftd_relayed_value);
    for (unsigned id : {0xFFE5u, 0xFFE4u, 0xFFEBu, 0xFFE6u, 0xFFE7u, 0xFFE8u, 0xFFECu, 0xFFE9u, 0xFFEAu})
        add(id, id, 4, 0xFFFF, mon_ftd_relayed_value);
    add(0xFFF0, 0xFFFD, 4, 0xFFFF, mon_ftd_relayed_value);
    add(0x0F30, 0x0F4F, 5, 0, BlockSet);
    add(0x0F80, 0x0F9F, 5, 5000, TaskQueuePeak);
    add(0x1F00, 0x1F07, 5, 5000, TaskQueuePeak);
    add(0x1F0F, 0x1F36, 5, 5000, TaskQueuePeak);
    add(0x203B, 0x2062, 8, 0, TaskName);
    add(0x0F28, 0x0F28, 9, 0, mon_ftd_time_reset_value);
    add(0x004F, 0x0056, 4, 0, Counter);
    add(0x003C, 0x003C, 4, 0, Counter);
    add(0x1F6B, 0x1F6B, 8, 0, ErrorSource);
    add(0x015E, 0x0166, 4, 1000, Counter);
    add(0x2109, 0x2109, 9, 0, IndexSwitch);
    add(0x210A, 0x210A, 0, 0, IndexSet);
    add(0x0D00, 0x0D00, 4, 1000, Counter);
    return t;
}

}  // namespace

const MonFtdItem* mon_ftd_table(std::uint16_t* count) {
    static const std::vector<MonFtdItem> table = Build();
    *count = static_cast<std::uint16_t>(table.size());
    return table.data();
}

std::uint8_t mon_ftd_mode_bit() {
    switch (mon_product_mode_query(1)) {
        case 1: return 4;
        case 2: return 2;
        case 4: return 1;
        default: return 0;
    }
}

void mon_ftd_setup() {
    task_index_set = 1;
    std::uint8_t ff[32];
    std::memset(ff, 0xFF, sizeof ff);
    std::uint32_t size;
    const std::uint16_t sizes[4] = {0, 8, 32, 32};
    for (std::uint16_t r = 1; r <= 3; ++r)
        if (pmm_record_size_get(MON_PMM_GROUP, r, &size) == PMM_MISSING) pmm_record_write(MON_PMM_GROUP, r, ff, sizes[r]);
    const std::uint8_t reason = hw_reset_reason_get();
    std::uint16_t counter = 0;
    if (reason >= 1 && reason <= 11) counter = static_cast<std::uint16_t>(0x0F0F + reason - 1);
    else if (reason >= 13 && reason <= 19) counter = static_cast<std::uint16_t>(0x0F1B + reason - 13);
    else if (reason == 23) counter = 0x0F1A;
    else if (reason == 24) counter = 0x0F29;
    else if (reason == 27) {
        counter = 0x0F17;
        pmm_record_delete(MON_PMM_GROUP, 1);
    }
    if (counter) mon_ppc_increment(counter);
}
