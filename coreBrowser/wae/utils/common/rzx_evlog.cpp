#include "rzx_evlog.h"

#include <cstdarg>

#include "rz_wae.h"
#include "rzx_ctx_ujx.h"

namespace {

// Arguments of events 1 to 12.
constexpr int kArguments[12] = {1, 3, 0, 0, 1, 0, 0, 0, 2, 1, 1, 0};

}  // namespace

void RZ_EvLog_Log(const void* table, RZ_Uint32 event, ...) {
    if (!table) {
        const auto* wae = static_cast<const RZ_Wae_Context_t*>(RZ_Ctx_Get(RZ_CTX_WAE_USER_AGENT, 0));
        // Logging without a user-agent context is a slip of the caller; it
        // logs nothing.
        if (!RZ_CHECK(wae)) return;
        table = wae->evLogApi;
    }
    if (!table || event < 1 || event > 12) return;
    void* entry = static_cast<const RZ_EvLog_Table_t*>(table)->entries[event - 1];
    if (!entry) return;
    RZ_Word a[3] = {};
    va_list args;
    va_start(args, event);
    for (int i = 0; i < kArguments[event - 1]; ++i) a[i] = va_arg(args, RZ_Word);
    va_end(args);
    switch (kArguments[event - 1]) {
        case 0: reinterpret_cast<RZ_EvLog_Entry0_f>(entry)(); break;
        case 1: reinterpret_cast<RZ_EvLog_Entry1_f>(entry)(a[0]); break;
        case 2: reinterpret_cast<RZ_EvLog_Entry2_f>(entry)(a[0], a[1]); break;
        default: reinterpret_cast<RZ_EvLog_Entry3_f>(entry)(a[0], a[1], a[2]); break;
    }
}
