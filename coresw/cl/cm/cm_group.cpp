#include "cm_group.h"

#include <cstdio>
#include <cstring>

#include "cm_commgr.h"
#include "host/fatal.h"
#include "os.h"
#include "os_mem.h"

#define CM_CHECK(expr, text) ((expr) ? true : (::host::assert_report(text, __FILE__, __LINE__), false))

namespace {

// ---- The group table ----

constexpr std::uint16_t kMonitor = 9, kCoreHi = 14, kObex = 7, kEnergy = 11, kCoreLo = 10, kAccessory = 12,
                        kAudio = 13, kPnd = 18, kUi = 17, kSimServer = 5, kGpds = 21, kCsMain = 24, kApplProt = 15,
                        kVersit = 6, kFile = 2, kMidi = 3, kTune = 19, kWae = 16, kMessaging = 20, kJava = 25;
constexpr std::uint16_t D = CM_GROUP_ON_DEMAND;

#define MEMBERS(name, ...) const std::uint16_t name[] = {__VA_ARGS__};
#define CM(obj, list) {obj, list, static_cast<std::uint8_t>(sizeof(list) / sizeof(list[0]))}

MEMBERS(g1_mon, 26) MEMBERS(g1_hi, 28, 27, 29, 30, 46, 40) MEMBERS(g1_obex, 42) MEMBERS(g1_en, 35)
MEMBERS(g1_lo, 36, 38)
const CM_GroupCm g1[] = {CM(kMonitor, g1_mon), CM(kCoreHi, g1_hi), CM(kObex, g1_obex), CM(kEnergy, g1_en),
                         CM(kCoreLo, g1_lo)};
MEMBERS(g2_acc, 31) const CM_GroupCm g2[] = {CM(kAccessory, g2_acc)};
MEMBERS(g3_lo, 41, 43) MEMBERS(g3_au, 51) const CM_GroupCm g3[] = {CM(kCoreLo, g3_lo), CM(kAudio, g3_au)};
MEMBERS(g4_pnd, 69) MEMBERS(g4_ui, 71, 73, 222, 76) MEMBERS(g4_sim, 50)
const CM_GroupCm g4[] = {CM(kPnd, g4_pnd), CM(kUi, g4_ui), CM(kSimServer, g4_sim)};
MEMBERS(g9_m, 77) const CM_GroupCm g9[] = {CM(kGpds, g9_m)};
MEMBERS(g11_m, 79) const CM_GroupCm g11[] = {CM(kCsMain, g11_m)};
MEMBERS(g12_m, 80) const CM_GroupCm g12[] = {CM(kCsMain, g12_m)};
MEMBERS(g16_lo, 58) MEMBERS(g16_ui, 64, 110, 111, 112, 113, 115, 116, 118, 120)
const CM_GroupCm g16[] = {CM(kCoreLo, g16_lo), CM(kUi, g16_ui)};
MEMBERS(g17_m, 52) const CM_GroupCm g17[] = {CM(kApplProt, g17_m)};
MEMBERS(g18_m, 53, 55, 54, 62, 81) const CM_GroupCm g18[] = {CM(kApplProt, g18_m)};
MEMBERS(g19_m, 45) const CM_GroupCm g19[] = {CM(kVersit, g19_m)};
MEMBERS(g20_f, 47) MEMBERS(g20_lo, 83) const CM_GroupCm g20[] = {CM(kFile, g20_f), CM(kCoreLo, g20_lo)};
MEMBERS(g21_m, 48) const CM_GroupCm g21[] = {CM(kMidi, g21_m)};
MEMBERS(g22_ui, 60, 114, 122, 65, 66, 131, 136, 139, 141, 142, 68, 70, 72, 182, 183, 184, 192 | D, 194, 198, 202, 203)
MEMBERS(g22_tc, 74) MEMBERS(g22_au, 208)
const CM_GroupCm g22[] = {CM(kUi, g22_ui), CM(kTune, g22_tc), CM(kAudio, g22_au)};
MEMBERS(g23_ui, 109, 63, 117, 125, 126, 127, 128, 129, 130, 132, 133, 67, 134, 135, 137, 138, 140, 143, 144 | D,
        145 | D, 146, 147, 148, 149, 150, 151 | D, 152, 153 | D, 154, 155 | D, 156 | D, 157, 158, 159, 160, 161 | D,
        162, 163 | D, 164, 165 | D, 168 | D, 170 | D, 171, 172 | D, 173, 174, 175, 176, 177 | D, 178, 179, 166, 167,
        169 | D, 180, 181, 185, 186, 187, 188, 189, 190, 191, 193, 195, 196, 197, 199, 200, 201, 204, 205, 206 | D,
        209, 211, 212, 213, 219, 220, 221, 223, 224 | D, 225, 226, 228)
const CM_GroupCm g23[] = {CM(kUi, g23_ui)};
MEMBERS(g24_m, 57) const CM_GroupCm g24[] = {CM(kWae, g24_m)};
MEMBERS(g25_m, 103, 61) const CM_GroupCm g25[] = {CM(kUi, g25_m)};
MEMBERS(g26_m, 91, 92 | D, 93 | D, 94 | D, 95 | D, 98, 99, 101, 102, 104, 105, 106, 107, 108, 59)
const CM_GroupCm g26[] = {CM(kUi, g26_m)};
MEMBERS(g27_m, 87, 88, 84, 90, 100) const CM_GroupCm g27[] = {CM(kUi, g27_m)};
MEMBERS(g28_m, 86, 85, 89) const CM_GroupCm g28[] = {CM(kUi, g28_m)};
MEMBERS(g29_m, 96, 97, 119, 123, 124, 207, 210, 216, 217 | D, 218, 227) const CM_GroupCm g29[] = {CM(kUi, g29_m)};
MEMBERS(g30_m, 39) const CM_GroupCm g30[] = {CM(kCoreLo, g30_m)};
MEMBERS(g31_m, 56) const CM_GroupCm g31[] = {CM(kUi, g31_m)};
MEMBERS(g32_m, 75, 214, 215) const CM_GroupCm g32[] = {CM(kMessaging, g32_m)};
MEMBERS(g33_m, 64, 110, 111, 112, 113, 115, 116) const CM_GroupCm g33[] = {CM(kUi, g33_m)};
MEMBERS(g34_ui, 131, 136, 65) const CM_GroupCm g34[] = {CM(kUi, g34_ui), CM(kTune, g22_tc), CM(kAudio, g22_au)};
MEMBERS(g35_m, 114, 139, 65, 70, 63, 143, 127) const CM_GroupCm g35[] = {CM(kUi, g35_m)};
MEMBERS(g36_ui, 66, 131, 136) const CM_GroupCm g36[] = {CM(kUi, g36_ui), CM(kTune, g22_tc), CM(kAudio, g22_au)};
MEMBERS(g37_m, 157, 68, 152) const CM_GroupCm g37[] = {CM(kUi, g37_m)};
MEMBERS(g38_m, 82) const CM_GroupCm g38[] = {CM(kJava, g38_m)};
#undef MEMBERS
#undef CM

#define G(id, list, name) const CM_GroupInfo gi##id = {id, list, sizeof(list) / sizeof(list[0]), name};
#define G0(id, name) const CM_GroupInfo gi##id = {id, nullptr, 0, name};
G0(0, "SELKA_WARRANTY") G(1, g1, "BASIC") G(2, g2, "ACCESSORY") G(3, g3, "AV") G(4, g4, "SIM") G0(5, "")
G0(6, "MTC_GSS") G0(7, "MTC_AOC_SERVER") G0(8, "MTC_PH") G(9, g9, "MTC_GPDS") G0(10, "ATI")
G(11, g11, "MTC_RZ_SERVER") G(12, g12, "MTC_SMS_SERVER") G0(13, "MTC_CSD") G0(14, "SOCKET_SERVER")
G0(15, "BCS_SERVER") G(16, g16, "UI_BEFORE_SELKA") G(17, g17, "KPL_WDP") G(18, g18, "KPL_STACK")
G(19, g19, "VERSIT") G(20, g20, "FILESERVER") G(21, g21, "MIDIGRP") G(22, g22, "UI_STARTUP")
G(23, g23, "UI_NORMAL") G(24, g24, "SELKA_PRE_BROWSER") G(25, g25, "SELKA_BROWSER0") G(26, g26, "SELKA_BROWSER1")
G(27, g27, "SELKA_APPS") G(28, g28, "SELKA_BROWSER_LAST") G(29, g29, "UI_AFTER_SELKA") G(30, g30, "WARRANTY")
G(31, g31, "SELKA_SCKTWSSRV") G(32, g32, "UJX_MSG") G(33, g33, "UI_PLATFORM_SERVERS_0_ALARM")
G(34, g34, "UI_COMMON_APPLS_2_CHARGING") G(35, g35, "MTC_ALARM_1") G(36, g36, "UI_COMMON_APPLS_2_ALARM")
G(37, g37, "MTC_ALARM_2") G(38, g38, "JAVA_UI_0")
#undef G
#undef G0

const CM_GroupInfo* const* g_table = cm_group_arr;
unsigned g_table_count = CM_GROUP_COUNT;
CM_GroupForeignHandler g_foreign = nullptr;

// ---- Message layouts (host byte order) ----

constexpr std::uint8_t kCreate = 0x80, kCreateResp = 0x81, kActivate = 0x82, kActivateResp = 0x83,
                       kActComplete = 0x84, kDeactivate = 0x85, kDeactivateResp = 0x86, kDelete = 0x87,
                       kDeleteResp = 0x88, kCreateObject = 0x89, kCreateObjectResp = 0x8A;

// Group requests and their answers: {tid, id, result (0 in requests),
// count, that many 16-bit object numbers}; the activate answer carries
// {tid, id, result, 0, reason (32-bit), failed object (16-bit)} instead.
constexpr std::size_t kResultAt = 2, kCountAt = 3, kListAt = 4, kReasonAt = 4, kFailedAt = 8;
constexpr std::size_t kActivateAnswerSize = 12;

// 0x89: {0, 0x89, 2 reserved, requester, class, argument}.
struct CreateObjectReq {
    std::uint8_t tid, id, reserved[2];
    void* requester;
    const OocClass* cls;
    std::uint32_t argument;
};
// 0x8A: {tid, 0x8A, result, reserved, requester, address}.
struct CreateObjectResp {
    std::uint8_t tid, id, result, reserved;
    void* requester;
    std::uint16_t address;
};

std::uint16_t Member(const std::uint8_t* p, unsigned i) {
    std::uint16_t v;
    std::memcpy(&v, p + kListAt + 2 * i, 2);
    return v;
}

// Members a request really carries: its count, bounded by its length.
unsigned MemberCount(const std::uint8_t* payload) {
    const std::uint32_t avail = kmf_payload_available(payload);
    if (avail < kListAt) return 0;
    const unsigned fit = (avail - kListAt) / 2;
    return payload[kCountAt] < fit ? payload[kCountAt] : fit;
}

bool IsTimerWord(SimWord w) { return w >= OS_TIMER_MSG_BASE && w <= OS_TIMER_MSG_BASE + 163; }

void FreeWord(SimWord w) {
    if (!IsTimerWord(w) && os_block_known(reinterpret_cast<void*>(w))) kmf_block_free(reinterpret_cast<void*>(w));
}

// ---- State-control side ----

void SendRequests(CM_Group* g, std::uint8_t id) {
    const CM_GroupInfo* info = g->m_groupInfo;
    for (unsigned i = 0; i < info->m_nCm; ++i) {
        const CM_GroupCm& cm = info->cms[i];
        std::uint8_t* p = CM_KMFMes_Alloc(kListAt + 2u * cm.count);
        std::uint8_t* h = p - KMF_HEADER_SIZE;
        zn_media_set(h, 0);
        zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, cm.cm_object & 0x3FF));
        zn_sender_set(h, zn_address_make(ZN_DEV_OWN, 0));
        zn_resource_set(h, ZN_RES_COMMGR);
        zn_tid_set(h, static_cast<std::uint8_t>(i));
        zn_msg_id_set(h, id);
        p[kResultAt] = 0;
        p[kCountAt] = cm.count;
        std::memcpy(p + kListAt, cm.members, 2u * cm.count);
        g->wait[i] = 4;
        const std::uint8_t zn_result = zn_send(h);
        if (!CM_CHECK(zn_result == ZN_OK, "zn_result == ZN_OK")) kmf_block_free(h);
    }
}

int Wait(CM_Group* g, std::uint8_t target, bool activating) {
    const unsigned n = g->m_groupInfo->m_nCm;
    auto all = [&] {
        for (unsigned i = 0; i < n; ++i) {
            if (g->wait[i] != target) return false;
        }
        return true;
    };
    if (all()) return 0;
    for (;;) {
        const SimWord w = os_msg_receive();
        auto* h = reinterpret_cast<std::uint8_t*>(w);
        const bool answer = !IsTimerWord(w) && os_block_known(h) && zn_media(h) == 0 &&
                            zn_resource(h) == ZN_RES_COMMGR && kmf_payload_available(h + KMF_HEADER_SIZE) > kResultAt;
        if (!answer) {
            if (g_foreign && g_foreign(w)) continue;
            FreeWord(g->held);
            g->held = w;
            return 2;
        }
        const std::uint8_t* p = h + KMF_HEADER_SIZE;
        const std::uint8_t tid = zn_tid(h);
        if (activating) {
            CM_CHECK(zn_msg_id(h) == kActivateResp, "pResp->message_id == COMMGR_GROUP_ACTIVATE_RESP");
            if (p[kResultAt] == 1) {
                if (kmf_payload_available(p) >= kFailedAt + 2) {
                    std::memcpy(&g->reason, p + kReasonAt, 4);
                    std::memcpy(&g->failed_object, p + kFailedAt, 2);
                }
                kmf_block_free(h);
                return 1;
            }
        }
        CM_CHECK(p[kResultAt] == 0, "pResp->result == CM_MTC_OK");
        if (tid < n) {
            switch (zn_msg_id(h)) {
                case kCreateResp: g->wait[tid] = 1; break;
                case kActivateResp: g->wait[tid] = 2; break;
                case kDeactivateResp: g->wait[tid] = 3; break;
                case kDeleteResp: g->wait[tid] = 0; break;
                default: CM_CHECK(false, "unexpected group answer"); break;
            }
        }
        kmf_block_free(h);
        if (all()) return 0;
    }
}

void Repost(CM_Group* g) {
    if (!g->held) return;
    const SimWord w = g->held;
    g->held = 0;
    if (!os_msg_send_no_wait(os_running_task_get(), w)) FreeWord(w);
}

// ---- Communication-manager side ----

std::uint8_t* Answer(const CM_ComMgrInstance& inst, std::uint32_t n) {
    std::uint8_t* p = CM_KMFMes_Alloc(n);
    std::uint8_t* h = p - KMF_HEADER_SIZE;
    zn_media_set(h, 0);
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, 0));
    zn_sender_set(h, zn_address_make(inst.ComMgr_Dev & 0xFC, inst.ComMgr_Obj));
    zn_resource_set(h, ZN_RES_COMMGR);
    return p;
}

void Post(std::uint8_t* p) {
    const bool status = os_msg_send_no_wait(CM_MTC_TASK, reinterpret_cast<SimWord>(p - KMF_HEADER_SIZE));
    if (!CM_CHECK(status, "status == OS_OK")) CM_KMFMes_Free(p);
}

void AnswerActivate(const CM_ComMgrInstance& inst, std::uint8_t result, std::uint32_t reason, std::uint16_t obj) {
    std::uint8_t* p = Answer(inst, kActivateAnswerSize);
    std::memset(p, 0, kActivateAnswerSize);
    p[KMF_TRANSACTION_ID] = inst.dyn->group_transaction;
    p[KMF_MESSAGE_ID] = kActivateResp;
    p[kResultAt] = result;
    std::memcpy(p + kReasonAt, &reason, 4);
    std::memcpy(p + kFailedAt, &obj, 2);
    Post(p);
}

void AnswerSimple(const CM_ComMgrInstance& inst, std::uint8_t id) {
    std::uint8_t* p = Answer(inst, kResultAt + 1);
    p[KMF_TRANSACTION_ID] = inst.dyn->group_transaction;
    p[KMF_MESSAGE_ID] = id;
    p[kResultAt] = 0;
    Post(p);
}

CM_ComMgrRecord* RecordOf(const CM_ComMgrInstance& inst, std::uint16_t number, bool not_stopped = false) {
    for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
        CM_ComMgrRecord& r = inst.list[i];
        if (r.appl && r.object == number && (!not_stopped || r.state != CM_ConnLayer_Stopped)) return &r;
    }
    return nullptr;
}

void Create(const CM_ComMgrInstance& inst, const std::uint8_t* h) {
    CM_ComMgrDyn& d = *inst.dyn;
    CM_CHECK(d.ComMgr_MTCState == CM_MTC_IDLE, "cm_dynData->ComMgr_MTCState == CM_MTC_IDLE");
    CM_CHECK(inst.ComMgr_Obj == (zn_receiver(h) & 0xFF), "cm_inst->ComMgr_Obj == zn->receiver_obj");
    CM_CHECK((inst.ComMgr_Dev & 0xFC) == ZN_DEV_OWN, "(cm_inst->ComMgr_Dev & 0xfc) == ZN_DEV_OWN");
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const unsigned n = MemberCount(p);
    std::uint16_t missing[256];
    unsigned m = 0;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint16_t member = Member(p, i);
        if (member & CM_GROUP_ON_DEMAND) continue;
        if (inst.start) {
            for (const CM_StartEntry* e = inst.start; e->create; ++e) {
                if (e->object == member) {
                    e->create(member);
                    break;
                }
            }
        }
        if (!RecordOf(inst, member)) missing[m++] = member;
    }
    d.group_transaction = zn_tid(h);
    CM_ComMgr_UpdateSubscriptions();
    std::uint8_t* a = Answer(inst, kListAt + 2 * m);
    a[KMF_TRANSACTION_ID] = zn_tid(h);
    a[KMF_MESSAGE_ID] = kCreateResp;
    a[kResultAt] = m ? 1 : 0;
    a[kCountAt] = static_cast<std::uint8_t>(m);
    std::memcpy(a + kListAt, missing, 2u * m);
    Post(a);
}

void Activate(const CM_ComMgrInstance& inst, const std::uint8_t* h) {
    CM_ComMgrDyn& d = *inst.dyn;
    CM_CHECK(d.ComMgr_MTCState == CM_MTC_IDLE, "cm_dynData->ComMgr_MTCState == CM_MTC_IDLE");
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const unsigned n = MemberCount(p);
    d.ComMgr_MTCState = 1;
    d.group_transaction = zn_tid(h);
    unsigned ok = 0, complete = 0;
    for (unsigned i = 0; i < n; ++i) {
        const std::uint16_t member = Member(p, i);
        if (member & CM_GROUP_ON_DEMAND) {
            ++ok;
            ++complete;
            continue;
        }
        CM_ComMgrRecord* r = RecordOf(inst, member);
        if (!r) continue;
        ++ok;
        r->state = r->state == CM_ConnLayer_StoppedWait ? CM_ConnLayer_StartWait : CM_ConnLayer_Ready;
        ooc_send0(r->appl, CL_START);
        if (d.ComMgr_MTCState == 3) return;  // the failure answer has gone
        if (r->state == CM_ConnLayer_Ready) ++complete;
    }
    CM_CHECK(ok == n, "ok==count");
    if (complete == n) {
        CM_ComMgr_UpdateSubscriptions();
        AnswerActivate(inst, 0, 0, 0);
        d.ComMgr_MTCState = CM_MTC_IDLE;
    }
}

void ActivationComplete(const CM_ComMgrInstance& inst, const std::uint8_t* h) {
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const unsigned n = MemberCount(p);
    for (unsigned i = 0; i < n; ++i) {
        const std::uint16_t member = Member(p, i) & 0x3FF;
        for (unsigned j = 0; j < inst.ComMgr_Max; ++j) {
            CM_ComMgrRecord& r = inst.list[j];
            if (r.appl && r.object == member) {
                r.state = CM_ConnLayer_Active;
                ooc_send0(r.appl, CL_ACTIVATION_COMPLETE);
            }
        }
    }
}

void Deactivate(const CM_ComMgrInstance& inst, const std::uint8_t* h) {
    CM_ComMgrDyn& d = *inst.dyn;
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const unsigned n = MemberCount(p);
    d.ComMgr_MTCState = 4;
    d.group_transaction = zn_tid(h);
    unsigned pending = 0;
    for (unsigned i = 0; i < n; ++i) {
        CM_ComMgrRecord* r = RecordOf(inst, Member(p, i) & 0x3FF, true);
        if (!r) continue;
        r->state = CM_ConnLayer_Stopped;
        ooc_send0(r->appl, CL_DEACTIVATE);
        if (r->state == CM_ConnLayer_StoppedWait) ++pending;
    }
    if (pending == 0) {
        AnswerSimple(inst, kDeactivateResp);
        d.ComMgr_MTCState = CM_MTC_IDLE;
    }
}

void Delete(const CM_ComMgrInstance& inst, const std::uint8_t* h) {
    CM_ComMgrDyn& d = *inst.dyn;
    CM_CHECK(d.ComMgr_MTCState == CM_MTC_IDLE, "cm_dynData->ComMgr_MTCState == CM_MTC_IDLE");
    const std::uint8_t* p = h + KMF_HEADER_SIZE;
    const unsigned n = MemberCount(p);
    d.group_transaction = zn_tid(h);
    for (unsigned i = 0; i < n; ++i) {
        CM_ComMgrRecord* r = RecordOf(inst, Member(p, i) & 0x3FF);
        if (!r) continue;
        if (!CM_CHECK(r->state == CM_ConnLayer_Stopped, "pClient->state == CM_ConnLayer_Stopped")) continue;
        ooc_send0(r->appl, OOC_DELETE);
        CM_CHECK(r->appl == nullptr, "cm_inst->ComMgr_List[j].appl == NULL");
    }
    AnswerSimple(inst, kDeleteResp);
}

void CreateObject(const CM_ComMgrInstance& inst, const std::uint8_t* h) {
    if (kmf_payload_available(h + KMF_HEADER_SIZE) < sizeof(CreateObjectReq)) return;
    CreateObjectReq req;
    std::memcpy(&req, h + KMF_HEADER_SIZE, sizeof req);
    CLProxy proxy;
    CLProxy_Init(&proxy, &CLProxyAuto_Class, static_cast<ConnLayer*>(req.requester)->object, 0, 0, ZN_DEV_OWN);
    void* created = ooc_new(req.cls, nullptr, ooc_ptr(&proxy), req.argument);
    CM_CHECK(created != nullptr, "created_entity");
    CreateObjectResp resp{};
    resp.tid = zn_tid(h);
    resp.id = kCreateObjectResp;
    resp.requester = req.requester;
    if (created && static_cast<ConnLayer*>(created)->app_index == COMMMGR_NOT_REGISTERED_INDEX) {
        ooc_send0(created, OOC_DELETE);
    } else if (created) {
        resp.result = 1;
        resp.address = static_cast<std::uint16_t>(ooc_send0(created, CL_ADDRESS));
    }
    std::uint8_t* p = CM_KMFMes_Alloc(sizeof resp);
    std::memcpy(p, &resp, sizeof resp);
    std::uint8_t* a = p - KMF_HEADER_SIZE;
    zn_receiver_set(a, zn_sender(h));
    zn_sender_set(a, zn_address_make(inst.ComMgr_Dev & 0xFC, inst.ComMgr_Obj));
    zn_resource_set(a, ZN_RES_COMMGR);
    const std::uint8_t zn_result = CM_ComMgr_ZnSend(a);
    CM_CHECK(zn_result == ZN_OK, "zn_result == ZN_OK");
}

void CreateObjectAnswer(const std::uint8_t* h) {
    if (kmf_payload_available(h + KMF_HEADER_SIZE) < sizeof(CreateObjectResp)) return;
    CreateObjectResp resp;
    std::memcpy(&resp, h + KMF_HEADER_SIZE, sizeof resp);
    void* obj = resp.result == 1 ? CM_ComMgr_ObjectByAddress(resp.address) : nullptr;
    ooc_send2(resp.requester, CL_REMOTE_CREATED, resp.result, ooc_ptr(obj));
}

}  // namespace

const CM_GroupInfo* const cm_group_arr[CM_GROUP_COUNT] = {
    &gi0,  &gi1,  &gi2,  &gi3,  &gi4,  &gi5,  &gi6,  &gi7,  &gi8,  &gi9,  &gi10, &gi11, &gi12,
    &gi13, &gi14, &gi15, &gi16, &gi17, &gi18, &gi19, &gi20, &gi21, &gi22, &gi23, &gi24, &gi25,
    &gi26, &gi27, &gi28, &gi29, &gi30, &gi31, &gi32, &gi33, &gi34, &gi35, &gi36, &gi37, &gi38,
};

void CM_Group_TableUse(const CM_GroupInfo* const* table, unsigned count) {
    g_table = table ? table : cm_group_arr;
    g_table_count = table ? count : CM_GROUP_COUNT;
}

const char* CM_Group_Name(std::uint32_t id) { return id < g_table_count ? g_table[id]->name : ""; }

void CM_Group_SetForeignHandler(CM_GroupForeignHandler handler) { g_foreign = handler; }

CM_Group* CM_Group_Create(CM_Group* memory, std::uint32_t id) {
    HOST_ASSERT(id < g_table_count && g_table[id]->m_identifier == id &&
                "cm_group_arr[groupId]->m_identifier == groupId");
    CM_Group* g = memory ? memory : static_cast<CM_Group*>(os_block_alloc(sizeof(CM_Group)));
    *g = CM_Group{};
    g->m_groupInfo = g_table[id];
    HOST_ASSERT(g->m_groupInfo->m_nCm <= MAX_NUMBER_OF_CM_STATES &&
                "self->m_groupInfo->m_nCm <= MAX_NUMBER_OF_CM_STATES");
    if (g->m_groupInfo->m_nCm == 0) return g;
    SendRequests(g, kCreate);
    const int r = Wait(g, 1, false);
    Repost(g);
    if (r == 2) {
        os_block_dealloc(g);
        return nullptr;
    }
    return g;
}

int CM_Group_Activate(CM_Group* g) {
    HOST_ASSERT(g != nullptr && "self != NULL");
    int r = 0;
    if (g->m_groupInfo->m_nCm != 0) {
        SendRequests(g, kActivate);
        r = Wait(g, 2, true);
    }
    if (r == 0) {
        if (g->m_groupInfo->m_nCm != 0) SendRequests(g, kActComplete);
        for (unsigned i = 0; i < g->m_groupInfo->m_nCm; ++i) g->wait[i] = 2;
        g->active = 1;
        return 0;
    }
    const int stopRes = CM_Group_Deactivate(g);
    CM_CHECK(stopRes == 0, "stopRes == GROUP_OK");
    return r;
}

int CM_Group_Deactivate(CM_Group* g) {
    int r = 0;
    if (g->m_groupInfo->m_nCm != 0) {
        SendRequests(g, kDeactivate);
        r = Wait(g, 3, false);
    }
    g->active = 0;
    Repost(g);
    return r == 2 ? 2 : 0;
}

int CM_Group_Delete(CM_Group* g) {
    int r = 0;
    if (g->m_groupInfo->m_nCm != 0) {
        SendRequests(g, kDelete);
        r = Wait(g, 0, false);
    }
    Repost(g);
    if (os_block_known(g)) os_block_dealloc(g);
    return r == 2 ? 2 : 0;
}

const CM_GroupFailure* CM_Group_FailureInfo(CM_Group* g) {
    static thread_local CM_GroupFailure info;
    info = {g->failed_object, g->reason};
    return &info;
}

void CM_ComMgr_RemoteCreate(void* requester, const OocClass* cls, std::uint32_t argument, std::uint16_t target) {
    const CM_ComMgrInstance* inst = CM_ComMgr_Instance();
    HOST_ASSERT(inst != nullptr && "cm_inst != NULL");
    CreateObjectReq req{};
    req.id = kCreateObject;
    req.requester = requester;
    req.cls = cls;
    req.argument = argument;
    std::uint8_t* p = CM_KMFMes_Alloc(sizeof req);
    std::memcpy(p, &req, sizeof req);
    std::uint8_t* h = p - KMF_HEADER_SIZE;
    zn_receiver_set(h, zn_address_make(ZN_DEV_OWN, target & 0x3FF));
    zn_sender_set(h, zn_address_make(inst->ComMgr_Dev & 0xFC, inst->ComMgr_Obj));
    zn_resource_set(h, ZN_RES_COMMGR);
    if (CM_ComMgr_ZnSend(h) != ZN_OK) ooc_send2(requester, CL_REMOTE_CREATED, 0, 0);
}

// ---- Hooks of the communication manager ----

bool cm_group_handle(std::uint8_t* h) {
    const CM_ComMgrInstance& inst = *CM_ComMgr_Instance();
    const std::uint8_t id = kmf_payload_available(h + KMF_HEADER_SIZE) >= 2 ? zn_msg_id(h) : 0;
    if (id == KMF_COMMON_MESSAGE) {
        if ((zn_receiver(h) & 0xFF) != inst.ComMgr_Obj) return false;
        kmf_block_free(h);
        return true;
    }
    const std::uint8_t from = zn_sdev(h) & 0xFC;
    if (id >= kCreate && id <= kCreateObjectResp && from != ZN_DEV_OWN) {
        std::fprintf(stderr, "%s: control message 0x%02X from device 0x%02X refused\n", inst.name, id, from);
        kmf_block_free(h);
        return true;
    }
    switch (id) {
        case kCreate: Create(inst, h); break;
        case kActivate: Activate(inst, h); break;
        case kActComplete: ActivationComplete(inst, h); break;
        case kDeactivate: Deactivate(inst, h); break;
        case kDelete: Delete(inst, h); break;
        case kCreateObject: CreateObject(inst, h); break;
        case kCreateObjectResp: CreateObjectAnswer(h); break;
        default: CM_CHECK(false, "unknown group message"); break;
    }
    kmf_block_free(h);
    return true;
}

void cm_group_check() {
    const CM_ComMgrInstance& inst = *CM_ComMgr_Instance();
    CM_ComMgrDyn& d = *inst.dyn;
    auto any = [&](std::uint8_t state) {
        for (unsigned i = 0; i < inst.ComMgr_Max; ++i) {
            if (inst.list[i].appl && inst.list[i].state == state) return true;
        }
        return false;
    };
    if (d.ComMgr_MTCState == 2) {
        if (!any(CM_ConnLayer_StartWait)) {
            AnswerSimple(inst, kActivateResp);
            d.ComMgr_MTCState = CM_MTC_IDLE;
        } else {
            d.ComMgr_MTCState = 1;
        }
    } else if (d.ComMgr_MTCState == 5) {
        if (!any(CM_ConnLayer_StoppedWait)) {
            AnswerSimple(inst, kDeactivateResp);
            d.ComMgr_MTCState = CM_MTC_IDLE;
        } else {
            d.ComMgr_MTCState = 4;
        }
    }
}

void CM_ComMgr_StateAck(void* object, int ack) {
    CM_ComMgrRecord* rec = CM_ComMgr_Record(object);
    if (!CM_CHECK(rec != nullptr, "rec->appl == appl")) return;
    CM_ComMgrDyn& d = *CM_ComMgr_Instance()->dyn;
    if (ack == 2) {
        if (rec->state == CM_ConnLayer_Stopped) {
            rec->state = CM_ConnLayer_StoppedWait;
        } else if (rec->state == CM_ConnLayer_Ready) {
            rec->state = CM_ConnLayer_StartWait;
        } else {
            CM_CHECK(false, "state ack 2 in a state without a pending start or stop");
        }
        return;
    }
    if (!CM_CHECK(ack == 0, "state ack other than 0 or 2")) return;
    switch (d.ComMgr_MTCState) {
        case 1:
        case 2: d.ComMgr_MTCState = 2; break;
        case 4:
        case 5: d.ComMgr_MTCState = 5; break;
        case 3: break;
        default: CM_CHECK(false, "state ack 0 outside a group operation"); break;
    }
    if (rec->state == CM_ConnLayer_StoppedWait) {
        rec->state = CM_ConnLayer_Stopped;
    } else if (rec->state == CM_ConnLayer_StartWait) {
        rec->state = CM_ConnLayer_Ready;
    } else {
        CM_CHECK(false, "state ack 0 without a deferred start or stop");
    }
}

void CM_ComMgr_ActivateFail(void* object, std::uint32_t reason) {
    CM_ComMgrRecord* rec = CM_ComMgr_Record(object);
    if (!CM_CHECK(rec != nullptr, "rec->appl == entity")) return;
    const CM_ComMgrInstance& inst = *CM_ComMgr_Instance();
    CM_ComMgrDyn& d = *inst.dyn;
    if (d.ComMgr_MTCState != 1 && d.ComMgr_MTCState != 2) return;
    AnswerActivate(inst, 1, reason, rec->object);
    rec->state = CM_ConnLayer_Failed;
    d.ComMgr_MTCState = 3;
}
