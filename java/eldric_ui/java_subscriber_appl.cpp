// java_subscriber_applApplication: the subscription chain (one content type
// after the other, each on the answer to the one before) and the hand-over
// of dispatched content to the Java download delegate.
#include "java_subscriber_appl.h"

#include <cstring>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cont_disp.h"
#include "java_deleg.h"
#include "kmf_msg.h"
#include "os_mem.h"

const char* const java_subscriber_types[JAVA_SUBSCRIBER_TYPE_COUNT] = {
    "text/vnd.sun.j2me.app-descriptor",
    "application/java",
    "application/java-archive",
    "application/x-java-archive",
};

namespace {

constexpr const char* kTrace = "java_subscriber_appl";
constexpr std::uint16_t kPanelNoteLost = 0x0E41;

java_subscriber_applApplication g_app;
bool g_created = false;

java_subscriber_applApplication* S(void* o) { return static_cast<java_subscriber_applApplication*>(o); }

void Trace(const char* name) { java_sm_trace(kTrace, name); }

// Subscribes content type `transaction` (1 to 4) and waits for its answer.
void Subscribe(java_subscriber_applApplication* a, std::uint8_t transaction) {
    Trace("subscribe");
    a->state = transaction;
    if (!ContDisp_SubscribeReq(transaction, a, java_subscriber_types[transaction - 1], nullptr, 0))
        Trace("subscribe request not sent");
}

void FreeCopies(java_subscriber_applApplication* a) {
    if (a->start.url) os_block_dealloc(const_cast<ucs2_char*>(a->start.url));
    if (a->start.mime) os_block_dealloc(const_cast<char*>(a->start.mime));
    a->start.url = nullptr;
    a->start.mime = nullptr;
}

template <typename T>
T* Copy(const T* src, std::uint32_t count) {
    auto* p = static_cast<T*>(os_block_alloc(count * sizeof(T)));
    if (p) std::memcpy(p, src, count * sizeof(T));
    return p;
}

// Hands the dispatched content to a new download delegate; false when
// nothing was started (the dispatch is then refused).
bool HandOver(java_subscriber_applApplication* a, const ContDispDispatchInd* ind) {
    if (a->state != JAVA_SUBSCRIBER_READY) return false;
    void* download = java_download_delegApplication_Create(0, a);
    if (!download) return false;
    FreeCopies(a);
    a->start = pJavaDownloadStart{};
    a->start.installed_folder = 0;
    a->start.kind = JAVA_DOWNLOAD_KIND_INSTALL;
    if (ind->data && ind->dataLength) {
        a->start.data = Copy(ind->data, ind->dataLength);
        a->start.length = a->start.data ? ind->dataLength : 0;
    }
    if (ind->name) a->start.url = Copy(reinterpret_cast<const ucs2_char*>(ind->name),
                                       ucs2_strlen(reinterpret_cast<const ucs2_char*>(ind->name)) + 1);
    if (ind->mimeType) a->start.mime = Copy(ind->mimeType, static_cast<std::uint32_t>(std::strlen(ind->mimeType)) + 1);
    a->key = ind->key;
    a->download = download;
    a->state = JAVA_SUBSCRIBER_INSTALLING;
    Trace("content handed to the download delegate");
    ooc_send1(download, APPLICATION_ACTIVATION, ooc_ptr(&a->start));
    return true;
}

void Dispatched(java_subscriber_applApplication* a, const std::uint8_t* payload) {
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(payload);
    if (!ind) {
        Trace("dispatch without content");
        return;
    }
    const std::uint8_t key = ind->key;
    if (!HandOver(a, ind)) {
        Trace("dispatch refused");
        ContDisp_DispatchResp(a, key, CONT_DISP_UNSPECIFIED_FAILURE);
    }
    ContDisp_FreeDispatchInd(ind);
}

// ---- Events ----

const std::uint16_t kNoEvents[] = {0};
const std::uint16_t kIndications[] = {0xFFFF, kPanelNoteLost, 0};
const std::uint16_t* const kSubscriptions[] = {kNoEvents, kIndications, nullptr};

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_subscriber_applApplication* a = S(o);
    ooc_send_super(&java_subscriber_applApplication_Class, o, id, a1, a2, a3);
    std::memset(reinterpret_cast<std::uint8_t*>(a) + sizeof(PanelApp), 0, sizeof *a - sizeof(PanelApp));
    a->state = JAVA_SUBSCRIBER_CONSTRUCTED;
    a->download = nullptr;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    CM_ComMgr_SetSubscriptions(o, kSubscriptions);
    return ooc_ptr(o);
}

OocWord Start(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&java_subscriber_applApplication_Class, o, id, a1, a2, a3);
    java_subscriber_applApplication* a = S(o);
    if (a->state == JAVA_SUBSCRIBER_CONSTRUCTED) Subscribe(a, 1);
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    java_subscriber_applApplication* a = S(o);
    const auto* p = ooc_as<const std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    if (p && key == CONTDISP_SUBSCRIBE_RESP) {
        ContDispStatusMsg m{};
        if (!ContDisp_UnpackStatusMsg(p, &m)) {
            Trace("short subscribe answer");
        } else if (m.status != CONT_DISP_SUCCESS) {
            // The chain stops: the remaining types stay unsubscribed.
            Trace("subscription failed");
        } else if (a->state >= JAVA_SUBSCRIBER_WAIT_SUBSCRIBE_1 && a->state < JAVA_SUBSCRIBER_WAIT_SUBSCRIBE_4) {
            Subscribe(a, static_cast<std::uint8_t>(a->state + 1));
        } else {
            a->state = JAVA_SUBSCRIBER_READY;
            Trace("ready");
        }
    } else if (p && key == CONTDISP_DISPATCH_IND) {
        Dispatched(a, p);
    }
    return ooc_send_super(&java_subscriber_applApplication_Class, o, id, a1, a2, a3);
}

// The download delegate has finished: the dispatch is answered with success
// whatever the installation's outcome. The data copy was the delegate's.
OocWord DownloadDone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    java_subscriber_applApplication* a = S(o);
    Trace("download delegate finished");
    if (a->state == JAVA_SUBSCRIBER_INSTALLING) {
        ContDisp_DispatchResp(a, a->key, CONT_DISP_SUCCESS);
        a->state = JAVA_SUBSCRIBER_READY;
        a->download = nullptr;
        a->start.data = nullptr;
        a->start.length = 0;
    }
    FreeCopies(a);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {CL_START, Start},
    {CL_MESSAGE_IN, MessageIn},
    {JAVA_DOWNLOAD_REPORT, DownloadDone},
    {0, nullptr},
};

}  // namespace

const OocClass java_subscriber_applApplication_Class = {
    &java_subscriber_applApplication_Class, &PanelApp_Class, kEvents, 4, sizeof(java_subscriber_applApplication),
    "java_subscriber_applApplication"};

void java_subscriber_applApplication_Create(std::uint16_t object) {
    // A second start of its group leaves the registered instance alone.
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    g_app.base.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&java_subscriber_applApplication_Class, &g_app, object, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

java_subscriber_applApplication* java_subscriber_applApplication_Instance() { return &g_app; }
