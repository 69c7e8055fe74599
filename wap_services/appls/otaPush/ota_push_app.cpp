#include "ota_push_app.h"

#include <cstring>

#include "ota_push_handler.h"
#include "SimDevice.h"
#include "cm_commgr.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "rzx_buffer.h"
#include "wsp_server.h"
#include "zn.h"

namespace {

OtaPushApplication g_app;
bool g_created = false;
// A registration of the push handler came back undeliverable: made at the
// UI task's start, it reached the application-protocol task before the
// WSP server's group had started it. The application's own group starts
// after that one; its start registers the ports again.
bool g_register_again = false;

OtaPushApplication* P(void* o) { return static_cast<OtaPushApplication*>(o); }

const std::uint16_t kHostEvents[] = {OTA_PUSH_APP_EVENT_HOST_PUSH, 0};
const std::uint16_t* const kSubscriptions[] = {kHostEvents, nullptr};

// The settings replies the application passes on to its delegate.
bool IsSettingsReply(std::uint16_t key) {
    switch (key) {
    case 0x0E54:
    case 0x3F01:
    case 0x3F02:
    case 0x3F04:
    case 0x3F05:
    case 0x3F10:
    case 0x3F11:
    case 0x3F13:
    case 0x3F14:
    case 0x3F16:
    case 0x3F17:
        return true;
    default:
        return false;
    }
}

// A push indication carries pointers to its header block and body: only
// one from this device (an object of this phone, or a proxy of one) is
// taken.
bool FromThisDevice(void* sender) {
    if (!sender) return false;
    if (!CL_IsProxy(sender)) return true;
    return (static_cast<CLProxy*>(sender)->zolari_device & 0xFC) == ZN_DEV_OWN;
}

void FreeBlock(void* block) {
    if (block) os_block_dealloc(block);
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&OtaPushApplication_Class, o, id, a1, a2, a3);
    P(o)->delegate = nullptr;
    P(o)->pushHandler = nullptr;
    CM_ComMgr_Register(o, static_cast<std::uint16_t>(a2), 0);
    return ooc_ptr(o);
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (a1 == 0 && P(o)->pushHandler && g_register_again) {
        g_register_again = false;
        OtaPushHandler_RegisterPorts(P(o)->pushHandler);
    }
    if (a1 == 0 && !P(o)->pushHandler) {
        P(o)->pushHandler = OtaPushHandler_Create(o);
        // The settings replies answer requests the push handler sends.
        P(o)->delegate = P(o)->pushHandler;
        CM_ComMgr_SetSubscriptions(o, kSubscriptions);
        return 0;
    }
    return ooc_send_super(&OtaPushApplication_Class, o, id, a1, a2, a3);
}

// A message that could not be delivered: the push handler's registration
// (sent in this application's name) is made again at the next start.
OocWord Undeliverable(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    if (static_cast<std::uint16_t>(a3) == WSP_INIT_PUSH_RECEIVE_REQ_KEY && P(o)->pushHandler) g_register_again = true;
    return ooc_send_super(&OtaPushApplication_Class, o, id, a1, a2, a3);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    g_register_again = false;
    if (P(o)->pushHandler) ooc_send0(P(o)->pushHandler, OOC_DELETE);
    P(o)->pushHandler = nullptr;
    P(o)->delegate = nullptr;
    return ooc_send_super(&OtaPushApplication_Class, o, id, a1, a2, a3);
}

OocWord MessageIn(void* o, std::uint16_t, OocWord sender, OocWord message, OocWord keyWord) {
    auto* m = reinterpret_cast<std::uint8_t*>(message);
    const auto key = static_cast<std::uint16_t>(keyWord);
    if (IsSettingsReply(key) && P(o)->delegate) {
        ooc_send(P(o)->delegate, CL_MESSAGE_IN, sender, message, key);
    } else if (key == OTA_PUSH_KEY_WSP_PUSH_IND && P(o)->pushHandler &&
               FromThisDevice(reinterpret_cast<void*>(sender))) {
        ooc_send(P(o)->pushHandler, OTA_PUSH_HANDLER_PUSH_IND, sender, message, key);
    } else if (m) {
        CM_KMFMes_Free(m);
    }
    return 0;
}

OocWord HeldPush(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    if (P(o)->pushHandler) ooc_send0(P(o)->pushHandler, OTA_PUSH_HANDLER_PROCESS_HELD);
    return 0;
}

// A session initiation request handed back by the push handler.
OocWord SessionInitiation(void*, std::uint16_t, OocWord recordWord, OocWord, OocWord) {
    auto* record = reinterpret_cast<WSPPushIndRecord*>(recordWord);
    if (!record) return 0;
    FreeBlock(record->pHTTPHeader);
    FreeBlock(record->pBody);
    os_block_dealloc(record);
    return 0;
}

// Whether the headers are the MMS content type alone, without parameters:
// its text, its code, or either in the general form (a length first), as
// the host's file pushes (the PC's MMS inbox among them) encode their
// Content-Type line.
bool MmsTypeAlone(const std::uint8_t* h, std::uint32_t length) {
    const auto typeAt = [](const std::uint8_t* p, std::uint32_t n) {
        return (n == sizeof OTA_PUSH_MMS_TYPE && std::memcmp(p, OTA_PUSH_MMS_TYPE, sizeof OTA_PUSH_MMS_TYPE) == 0) ||
               (n == 1 && p[0] == OTA_PUSH_MMS_TYPE_CODE);
    };
    if (!h || length == 0) return false;
    if (typeAt(h, length)) return true;
    // The general form: a short length (0 to 30), or 31 and a uintvar.
    std::uint32_t at = 1, value = 0;
    if (h[0] <= 30) {
        value = h[0];
    } else if (h[0] == 31) {
        for (int i = 0; i < 5; ++i) {
            if (at >= length) return false;
            const std::uint8_t b = h[at++];
            value = (value << 7) | (b & 0x7F);
            if (!(b & 0x80)) break;
            if (i == 4) return false;
        }
    } else {
        return false;
    }
    return value == length - at && typeAt(h + at, value);
}

// Content the host pushed in.
OocWord HostPush(void* o, std::uint16_t, OocWord recordWord, OocWord bodyWord, OocWord lengthWord) {
    auto* record = reinterpret_cast<RZ_Buffer*>(recordWord);
    auto* body = reinterpret_cast<std::uint8_t*>(bodyWord);
    const auto bodyLength = static_cast<std::uint32_t>(lengthWord);
    // A header the push indication's 16-bit length cannot carry is refused
    // like a missing one, not cut.
    if (!record || !record->data || record->length == 0 || record->length > OTA_PUSH_HEADER_MAX) {
        Device_Warning("Invalid Headers or Data");
        RZ_Buffer_Free(record);
        FreeBlock(body);
        return 0;
    }
    SimPushReportReceived(record->data, record->length, body, body ? bodyLength : 0);
    if (MmsTypeAlone(record->data, record->length)) {
        if (body) SimMmsPushForward(body, bodyLength);
        RZ_Buffer_Free(record);
        FreeBlock(body);
        return 0;
    }
    void* handler = P(o)->pushHandler;
    auto* headers = handler ? static_cast<std::uint8_t*>(os_block_alloc(record->length)) : nullptr;
    if (!headers) {
        RZ_Buffer_Free(record);
        FreeBlock(body);
        return 0;
    }
    std::memcpy(headers, record->data, record->length);
    WSPPushIndRecord ind{static_cast<std::uint16_t>(record->length), headers, body ? bodyLength : 0, body};
    RZ_Buffer_Free(record);
    std::uint8_t* m = WSPPushInd::PACK(WSP_PUSH_IND, &ind);
    ooc_send(handler, OTA_PUSH_HANDLER_PUSH_IND, ooc_ptr(o), ooc_ptr(m), OTA_PUSH_KEY_WSP_PUSH_IND);
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {CL_LIFECYCLE, Lifecycle},
                            {OOC_FINALIZE, Finalize},
                            {CL_MESSAGE_IN, MessageIn},
                            {OTA_PUSH_HANDLER_HELD, HeldPush},
                            {OTA_PUSH_HANDLER_HELD_AGAIN, HeldPush},
                            {OTA_PUSH_HANDLER_SIA, SessionInitiation},
                            {OTA_PUSH_APP_EVENT_HOST_PUSH, HostPush},
                            {CL_UNDELIVERABLE, Undeliverable},
                            {0, nullptr}};

}  // namespace

const OocClass OtaPushApplication_Class = {&OtaPushApplication_Class, &ConnLayer_Class, kEvents, 9,
                                           sizeof(OtaPushApplication), "Ota Push Application"};

void OtaPushApp_Create(std::uint16_t object) {
    if (g_created && CM_ComMgr_Record(&g_app)) return;
    std::memset(&g_app, 0, sizeof g_app);
    g_register_again = false;
    g_app.base.app_index = COMMMGR_NOT_REGISTERED_INDEX;
    ooc_new(&OtaPushApplication_Class, &g_app, object, 0);
    if (g_app.base.app_index == COMMMGR_NOT_REGISTERED_INDEX) return;
    ooc_send1(&g_app, CL_LIFECYCLE, 0);
    CM_ComMgr_SetReady(&g_app);
    g_created = true;
}

OtaPushApplication* OtaPushApp_Instance() { return g_created ? &g_app : nullptr; }
