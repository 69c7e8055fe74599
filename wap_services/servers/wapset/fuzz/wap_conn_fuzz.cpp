/*
 * Plays one client session against a detached settings server: an optional registration, one
 * arbitrary payload, then an unregistration, with a callback that aborts on a malformed answer.
 * Deliver keeps the transaction id that Output compares with, so a request has to be answered
 * before the next one is delivered. Set-up runs once per process, so the stores and the server
 * carry their state from input to input.
 */
#include "wap_conn_fuzz.h"

#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "SimConfig.h"
#include "bookmark_store.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "pmm.h"
#include "wap_conn_server.h"
#include "wapsett_store.h"

namespace {

WAP_CONNServer g_server;
CLProxy g_sender;
unsigned g_answers = 0;
std::uint8_t g_tid = 0;

void Output(const std::uint8_t* p, std::uint32_t size, bool indication) {
    if (size < 2) std::abort();
    if (!indication && p[0] != g_tid) std::abort();
    if (indication && (p[0] != 0 || p[1] != WAP_CONN_SETTINGS_CHANGED_IND || size != 2)) std::abort();
    ++g_answers;
}

void Deliver(const std::uint8_t* bytes, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    if (!m) return;
    std::memcpy(m, bytes, n);
    // The message header lies directly in front of the payload pointer, so resource and sender are
    // set KMF_HEADER_SIZE bytes before it.
    std::uint8_t* h = m - KMF_HEADER_SIZE;
    zn_resource_set(h, WAP_CONN_RESOURCE);
    zn_sender_set(h, zn_address_make(0, 0x40));
    g_tid = n ? bytes[0] : 0;
    // The resource goes into the high byte and the message id into the low one: id 0x02 gives
    // 0x3F02. A payload under two bytes has no id and gets key 0.
    const std::uint16_t key = static_cast<std::uint16_t>(n >= 2 ? WAP_CONN_RESOURCE << 8 | bytes[1] : 0);
    WAP_CONNServer_Deliver(&g_server, &g_sender, m, key);
}

}  // namespace

void wap_conn_fuzz_start() {
    static bool started = false;
    if (started) return;
    started = true;
    // The data folder named already (a test's), else one of the fuzzer's
    // own in the temporary folder.
    if (SimConfigGet()->GetString(PMM_FOLDER_PROPERTY).empty()) {
        // mkdtemp replaces the six X in place.
        std::string folder = (std::filesystem::temp_directory_path() / "r740-wapconn-fuzz-XXXXXX").string();
        if (!::mkdtemp(folder.data())) std::abort();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
    }
    os_block_init(os_block_set_table);
    os_heap_init();
    os_heap_b_init();
    pmm_init();
    if (!pmm_started()) std::abort();
    WapSett_Init();
    BookmarkStore_Init();
    CLProxy_Init(&g_sender, &CLProxyBitBucket_Class, 0x40, 0, 0, 0);
    WAP_CONNServer_InitDetached(&g_server, Output);
}

unsigned wap_conn_fuzz_one(const std::uint8_t* data, std::size_t size) {
    wap_conn_fuzz_start();
    g_answers = 0;
    if (size < 1) return 0;
    if (!(data[0] & 2)) {
        const std::uint8_t reg[3] = {7, WAP_CONN_REGISTER_REQ, static_cast<std::uint8_t>(data[0] & 1)};
        Deliver(reg, sizeof reg);
    }
    Deliver(data + 1, size - 1);
    const std::uint8_t unreg[2] = {8, WAP_CONN_UNREGISTER_REQ};
    Deliver(unreg, sizeof unreg);
    if (WapSett_Lock() != 1) std::abort();  // every lock given back
    WapSett_Unlock();
    if (!BookmarkStore_Lock()) std::abort();
    BookmarkStore_Unlock();
    return g_answers;
}
