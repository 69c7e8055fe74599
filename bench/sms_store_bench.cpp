// The SMS store on the real permanent memory with 150 stored messages: a
// concatenated browse of the inbox and a header read of each entry, as a
// messaging application lists the folder, beside reading the same 150
// records with pmm_record_read directly, in the same run. The ratio of the
// two is what to read.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SimConfig.h"
#include "cm_connlayer.h"
#include "kmf_msg.h"
#include "pmm.h"
#include "sms_mem_concat.h"
#include "sms_mem_reqs.h"
#include "sms_mem_state.h"
#include "sms_msg.h"
#include "sms_memories.h"
#include "sms_phone_memory.h"
#include "sms_stored_msg.h"
#include "sms_template_memory.h"
#include "sms_tpdu.h"

namespace {

// Setup stores this many messages, the browse must report exactly as many, and the baseline reads
// records 0 to 149.
constexpr std::uint16_t kMessages = 150;

PMMMessageMemory g_phone{}, g_templates{};
// The null entry ends the list. The objects are static, so the pointers handed to mm_list_use stay
// valid for the whole run.
void* const g_list[] = {&g_phone, &g_templates, nullptr};

// The replies a request handler sends, kept for the benchmark to look at.
std::vector<std::uint8_t> g_reply;
OocWord Self(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return ooc_ptr(obj); }
OocWord Nothing(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }
// Takes over the message in a2: its bytes are copied out before it is freed. The assign replaces
// the earlier contents, so g_reply holds only the latest reply.
OocWord Response(void*, std::uint16_t, OocWord, OocWord a2, OocWord) {
    auto* m = ooc_as<std::uint8_t>(a2);
    g_reply.assign(m, m + CM_KMFMes_GetLength(m));
    CM_KMFMes_Free(m);
    return 0;
}
// A duplicate request gets the same static g_client back, so the release has nothing to free. The
// count of 3 in the class leaves out the closing {0, nullptr} entry.
const OocEvent kClientEvents[] = {{CL_DUPLICATE, Self}, {CL_RELEASE, Nothing}, {CL_SEND_RESPONSE, Response}, {0, nullptr}};
const OocClass Client_Class = {&Client_Class, &Object_Class, kClientEvents, 3, sizeof(OocObject), "BenchClient"};
OocObject g_client{&Client_Class};

// A delivered message of 20 UCS-2 characters at minute `minute`.
SmsTpduRecord Deliver(std::uint8_t minute) {
    SmsTpduRecord r;
    std::memset(&r, 0, sizeof r);
    r.sim_status = SMS_STATUS_READ;
    r.kind = SMS_TPDU_DELIVER;
    // The leading 7 counts the octets after it, type octet included. In the originator below, the
    // leading 12 counts digits instead, packed two to an octet in the last six octets.
    const std::uint8_t sc[] = {7, 0x91, 0x94, 0x71, 0x07, 0x16, 0x00, 0x00};
    std::memcpy(r.sc_address, sc, sizeof sc);
    r.first_octet = 0x04;
    r.u.deliver.dcs = 8;
    const std::uint8_t originator[] = {12, 0x91, 0x94, 0x71, 0x21, 0x43, 0x65, 0x87};
    std::memcpy(r.u.deliver.originator, originator, sizeof originator);
    const std::uint8_t scts[] = {0x90, 0x30, 0x21, 0x80, minute, 0x10, 0x40};
    std::memcpy(r.u.deliver.scts, scts, sizeof scts);
    // UCS-2 goes high byte first. The memset left the high bytes zero, so only the odd offsets are
    // filled: i = 0 gives 00 61 ('a'), i = 19 gives 00 74 ('t'). Twenty characters make the 40
    // octets of udl.
    for (int i = 0; i < 20; ++i) r.u.deliver.user_data[2 * i + 1] = static_cast<std::uint8_t>('a' + i);
    r.u.deliver.udl = 40;
    return r;
}

// A write that completes within the call.
struct Writer {
    OocObject base;
    OocWord operand;
};
OocWord Operand(void* obj, std::uint16_t, OocWord, OocWord, OocWord) { return static_cast<Writer*>(obj)->operand; }
const OocEvent kWriterEvents[] = {{OPH_GET_OPERAND, Operand}, {OPH_DONE, Nothing}, {0, nullptr}};
const OocClass Writer_Class = {&Writer_Class, &Object_Class, kWriterEvents, 2, sizeof(Writer), "BenchWriter"};

// The static local runs the setup once per process, for whichever benchmark comes first. Both then
// read the same 150 messages, and the setup stays outside their timed loops.
void Ready() {
    [[maybe_unused]] static const bool ready = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "r740-sms-store-bench-XXXXXX").string();
        // mkdtemp fills in the X's in place, so `folder` holds the real directory name by the time
        // it becomes the property that is set ahead of pmm_init.
        if (!::mkdtemp(folder.data())) std::abort();
        SimConfigGet()->SetString(PMM_FOLDER_PROPERTY, folder.c_str(), 0);
        pmm_init();
        sms_memory_state()->phone_state = SMS_PHONE_STATE_NORMAL;
        sms_concat_table_construct();
        // The two memories start zeroed, so their class pointers are set by hand before
        // mm_construct_all.
        g_phone.mm.base.cls = &PMMMessageMemory_Class;
        g_templates.mm.base.cls = &PMMTemplateMemory_Class;
        mm_list_use(g_list);
        mm_construct_all();
        pmm_batch_begin();
        for (std::uint16_t l = 1; l <= kMessages; ++l) {
            // Minutes wrap within the hour: location 60 gets minute 0 and location 150 gets 30, so
            // locations 1, 61 and 121 share a time stamp.
            const SmsTpduRecord t = Deliver(static_cast<std::uint8_t>(l % 60));
            StoredMessage* sm = sm_new();
            ooc_send1(sm, SM_FROM_SIM_IMAGE, ooc_ptr(&t));
            ooc_send1(sm, SM_SET_LOCATION, l);
            ooc_send1(sm, SM_SET_FOLDER, SMS_FOLDER_INBOX);
            // The writer lives on the stack and the message is deleted two lines on, so MM_WRITE
            // must be finished with both when it returns.
            Writer w{{&Writer_Class}, ooc_ptr(sm)};
            ooc_send1(&g_phone, MM_WRITE, ooc_ptr(&w));
            ooc_send0(sm, OOC_DELETE);
        }
        pmm_batch_end();
        return true;
    }();
}

// Runs one request: the bytes are copied into an allocated message, a handler of class `cls` is
// made with g_client as its client, and the answer arrives through Response. Callers read g_reply
// as soon as this returns.
void Ask(const SmsReqHClass& cls, const std::uint8_t* request, std::size_t n) {
    std::uint8_t* m = CM_KMFMes_Alloc(static_cast<std::uint32_t>(n));
    std::memcpy(m, request, n);
    void* h = ooc_new(&cls.cls, nullptr, ooc_ptr(&g_client), ooc_ptr(&g_client));
    ooc_send1(h, RQH_MESSAGE, ooc_ptr(m));
    ooc_send0(h, RQ_RUN);
}

void BrowseAndHeaders(benchmark::State& state) {
    Ready();
    for (auto _ : state) {
        const std::uint8_t browse[8] = {1, SMS_MEM_CONCAT_BROWSE_REQ, SMS_MEMORY_PHONE, SMS_FOLDER_INBOX, 15, 0, 0, 0};
        Ask(cSMSKMFMemoryConcatBrowseReqH_Class, browse, sizeof browse);
        // A copy is needed because every header request below overwrites g_reply.
        const std::vector<std::uint8_t> list = g_reply;
        // The count is little-endian in bytes 4 and 5, so 150 arrives as 96 00. A reply of another
        // length counts as 0 and fails the check below.
        const int entries = list.size() == SMS_MEM_BROWSE_LENGTH ? (list[4] | list[5] << 8) : 0;
        if (entries != kMessages) {
            state.SkipWithError("the browse did not list every message");
            break;
        }
        for (int i = 0; i < entries; ++i) {
            // Entry i sits in bytes 6 + 2i and 7 + 2i of the list, and goes back in the same byte
            // order. The last, i = 149, uses bytes 304 and 305.
            const std::uint8_t header[8] = {2,           SMS_MEM_HEADER_REQ,     SMS_MEMORY_PHONE, SMS_FOLDER_INBOX,
                                            list[6 + 2 * i], list[7 + 2 * i], 0,                0};
            Ask(cSMSKMFHeaderReadReqH_Class, header, sizeof header);
            benchmark::DoNotOptimize(g_reply.data());
        }
    }
    // Items are messages here and in the baseline, which makes the two rates directly comparable.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(BrowseAndHeaders)->Unit(benchmark::kMillisecond);

// The baseline: the same records read straight from the permanent memory.
void RawRecords(benchmark::State& state) {
    Ready();
    std::vector<std::uint8_t> buffer(1024);
    for (auto _ : state) {
        for (std::uint16_t r = 0; r < kMessages; ++r) {
            std::uint32_t size = 0;
            // The size is checked against the buffer before the read, which has no other limit.
            // This lookup is part of the baseline's time.
            if (pmm_record_size_get(SMS_PMM_MESSAGES, r, &size) != PMM_OK || size > buffer.size()) {
                state.SkipWithError("a record is missing");
                break;
            }
            pmm_record_read(SMS_PMM_MESSAGES, r, 0, static_cast<std::int32_t>(size), buffer.data());
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kMessages);
}
BENCHMARK(RawRecords)->Unit(benchmark::kMillisecond);

}  // namespace
