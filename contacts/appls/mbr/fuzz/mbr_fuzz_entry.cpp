// The fuzz entry of the browser's read replies (mbr_fuzz_entry.h).
#include "mbr_fuzz_entry.h"

#include <cstring>

#include "cm_commgr.h"
#include "kmf_msg.h"
#include "mbr_browser.h"
#include "os_mem.h"

namespace {

// Cleared at the start of each input and set by the Finish seam, so it speaks for the last input
// alone.
bool g_finished = false;

// The seam owns the message it is given. No server takes the request here, so it is freed at once;
// without that each read would leak.
int Send(std::uint8_t, void*, std::uint8_t* msg) {
    CM_KMFMes_Free(msg);
    return 0;
}
void Command(void*, std::uint16_t, OocWord, OocWord, OocWord, bool) {}
// Takes over the whole result as an owner would: the entry copy and the position are separate
// blocks and go before the result that points to them.
void Finish(GenApp*, MbrResult* r) {
    g_finished = true;
    if (r->entry) kmf_sb_seq_free(r->entry);
    if (r->position) os_block_dealloc(r->position);
    os_block_dealloc(r);
}
const MbrSeams kSeams = {Send, Command, Finish};

const std::uint8_t kStates[] = {MBR_S_CHECK,       MBR_S_JUMP,    MBR_S_PAGE_FWD,   MBR_S_PAGE_BACK,
                                MBR_S_FIRST,       MBR_S_REOPEN,  MBR_S_REOPEN_NEXT, MBR_S_EDGE,
                                MBR_S_NEXT_ENTRY,  MBR_S_CHOSEN};

}  // namespace

bool mbr_fuzz_finished() { return g_finished; }

int mbr_fuzz_one(const std::uint8_t* data, std::size_t size) {
    g_finished = false;
    // Four bytes steer the instance and the rest is payload, so four bytes exactly give an empty
    // reply.
    if (size < 4 || size > 0xFFFF) return 0;
    static mbrApplication app;
    // The instance is static and is wiped for each input, so nothing from one run steers the next.
    std::memset(static_cast<void*>(&app), 0, sizeof app);
    app.g.app.base.cls = &mbrApplication_Class;
    app.g.app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    app.g.kind = &mbr_kind()->gen;
    app.g.state = kStates[data[0] % sizeof kStates];
    const std::uint8_t flags = data[3];
    app.view = flags & 3;
    app.variant = (flags & 4) ? 1 : 0;
    app.order = (flags & 0x10) ? 2 : 1;
    app.memory = (flags & 0x40) ? 21 : 5;
    app.return_entry = (flags & 0x80) ? 1 : 0;
    app.cancel = (flags & 0x20) ? 1 : 0;
    app.busy = 1;
    app.panel_ready = 1;
    app.next_location = -1;
    app.mark_location = -1;
    if (flags & 8) {
        app.search_state = 2;
        app.search_text[0] = 'B', app.search_text[1] = 0;
    }
    // Views 0 to 3 give between 1 and 5 rows, so the modulo on this value below has no zero
    // divisor.
    app.rows_per_page = mbr_rows_per_page(app.view, app.search_state != 0);
    // One row more than the longest page of 5, because the forward read stores a spare row behind
    // the page.
    app.rows_total = 6;
    app.rows = static_cast<MbrRow*>(os_block_alloc(sizeof(MbrRow) * app.rows_total));
    for (unsigned i = 0; i < app.rows_total; ++i) {
        std::memset(&app.rows[i], 0, sizeof(MbrRow));
        app.rows[i].location = static_cast<std::int16_t>(i + 1);
        app.rows[i].memory = 5;
        app.rows[i].row_state = 3;
    }
    app.highlight = static_cast<std::uint8_t>(data[1] % app.rows_per_page);
    app.count = static_cast<std::uint8_t>(1 + data[2] % app.rows_per_page);
    // The highlight must lie within the valid rows. With 5 rows a page, bytes 4 and 0 give
    // highlight 4 and count 1, and the count is raised to 5.
    if (app.highlight >= app.count) app.count = static_cast<std::uint8_t>(app.highlight + 1);
    app.result = static_cast<MbrResult*>(os_block_alloc(sizeof(MbrResult)));
    std::memset(app.result, 0, sizeof(MbrResult));
    // In these two states an entry has been chosen already, and EndWith sets this flag before it
    // sends their reads.
    if (app.g.state == MBR_S_CHOSEN || app.g.state == MBR_S_NEXT_ENTRY) app.finishing = 1;
    mbr_set_seams(&kSeams);
    // A message of exactly the input's bytes, so that a read past them is seen.
    const std::size_t n = size - 4;
    std::uint8_t* p = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (p) {
        if (n) std::memcpy(p, data + 4, n);
        CFrame_Route(&app.g, p, CFrameKey(CFRAME_RES_PHONEBOOK, 0x08));
        CM_KMFMes_Free(p);
    }
    mbr_set_seams(nullptr);
    // The browser's Finish clears both pointers after handing the result over, so only an input
    // that did not end it leaves something to free here.
    if (app.rows) os_block_dealloc(app.rows);
    if (app.result) {
        if (app.result->entry) kmf_sb_seq_free(app.result->entry);
        os_block_dealloc(app.result);
    }
    return 0;
}
