// The OTA push handler (otaPushHandler): takes the push indications its
// owner hands it, decides from the Push-Flag field whether a push waits for
// the owner, decodes the content type and passes the content on, to the
// owner for a session initiation request and to the content dispatcher for
// everything else.
#include "ota_push_handler.h"

#include <atomic>
#include <cstring>
#include <mutex>

#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "cont_disp.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "ota_push_hdr.h"
#include "rzx_mem_ujx.h"
#include "wsp_server.h"

#ifndef NULL
#define NULL nullptr
#endif

const char ota_settings_media_type_string[] = "application/x-wap-prov.browser-settings";

namespace {

std::atomic<bool> g_recording{false};
std::mutex g_takenLock;
std::vector<OtaPushHandlerTaken> g_taken;

void Note(OtaPushOutcome outcome, const WSPPushIndRecord* push, const char* mediaType = nullptr,
          const std::uint8_t* binaryType = nullptr, std::uint8_t binaryLength = 0) {
    if (!g_recording.load(std::memory_order_relaxed)) return;
    OtaPushHandlerTaken t{outcome, {}, {}, mediaType ? mediaType : "", {}};
    if (push && push->pHTTPHeader) t.headers.assign(push->pHTTPHeader, push->pHTTPHeader + push->headerLength);
    if (push && push->pBody) t.body.assign(push->pBody, push->pBody + push->bodyLength);
    if (binaryType) t.binaryType.assign(binaryType, binaryType + binaryLength);
    std::lock_guard<std::mutex> guard(g_takenLock);
    g_taken.push_back(std::move(t));
}

OtaPushHandler* P(void* o) { return static_cast<OtaPushHandler*>(o); }

// Frees a push: its header block, its body and its record, each when present.
void FreePush(WSPPushIndRecord* pWspPushInd) {
    if (!pWspPushInd) return;
    WSPPushInd_FreeContent(pWspPushInd);
    os_block_dealloc(pWspPushInd);
}

char* CopyText(const char* text) {
    const std::size_t n = std::strlen(text) + 1;
    auto* s = static_cast<char*>(os_block_alloc(static_cast<std::uint32_t>(n)));
    if (s) std::memcpy(s, text, n);
    return s;
}

// Does the push say it is the last push message (Push-Flag bit 0x04)?
bool IsLastPushMessage(const WSPPushIndRecord* pWspPushInd) {
    OtaPushHdrHandle* handle = OtaPushHdr_HandleCreate(pWspPushInd->pHTTPHeader, pWspPushInd->headerLength, 0, 1);
    if (!handle) return false;
    bool last = false;
    if (OtaPushHdr_FindField(handle, OTA_PUSH_HDR_PUSH_FLAG, 0) == OTA_PUSH_HDR_ENCODED) {
        last = (OtaPushHdr_GetIntegerValue(handle) & OTA_PUSH_FLAG_LAST) != 0;
    }
    OtaPushHdr_HandleFree(handle);
    return last;
}

// Hands the content to the dispatcher in the owner's name; the push is
// disposed of either way.
void Dispatch(OtaPushHandler* pThis, WSPPushIndRecord* pWspPushInd, const char* mediaType,
              const std::uint8_t* binaryType, std::uint8_t binaryLength) {
    // The dispatcher's content source takes a buffer of the browser heap
    // and copies the headers.
    const std::uint32_t bodyLength = pWspPushInd->pBody ? pWspPushInd->bodyLength : 0;
    auto* data = static_cast<std::uint8_t*>(RZ_Mem_Malloc(bodyLength ? bodyLength : 1));
    if (!data) {
        Note(OtaPushOutcome::DispatchRefused, pWspPushInd, mediaType, binaryType, binaryLength);
        FreePush(pWspPushInd);
        return;
    }
    if (bodyLength) std::memcpy(data, pWspPushInd->pBody, bodyLength);
    const bool sent = ContDisp_DispatchReq(pThis->pOwner, 0, mediaType, binaryType, binaryLength,
                                           pWspPushInd->headerLength, pWspPushInd->pHTTPHeader, bodyLength, data,
                                           nullptr, 0, 0);
    Note(sent ? OtaPushOutcome::Dispatched : OtaPushOutcome::DispatchRefused, pWspPushInd, mediaType, binaryType,
         binaryLength);
    if (!sent) RZ_Mem_Free(data);
    FreePush(pWspPushInd);
}

// Processes a push: true when it was disposed of (handed to the owner or
// to the dispatcher), false when its content type cannot be decoded (the
// caller frees it).
bool ProcessPush(OtaPushHandler* pThis, WSPPushIndRecord* pWspPushInd) {
    if (!HOST_CHECK(pWspPushInd != NULL) || !HOST_CHECK(pWspPushInd->pHTTPHeader != NULL)) return false;
    char* mediaType = nullptr;
    std::uint8_t* binaryType = nullptr;
    std::uint8_t binaryLength = 0;
    if (!OtaPushHdr_GetContentType(pWspPushInd->pHTTPHeader, pWspPushInd->headerLength, &mediaType, &binaryType,
                                   &binaryLength)) {
        Note(OtaPushOutcome::Dropped, pWspPushInd);
        return false;
    }
    ContDispDispatchInd type{};
    type.mimeType = mediaType;
    type.binaryType = binaryType;
    type.binaryTypeLength = binaryLength;
    static const std::uint8_t kSia[] = {OTA_PUSH_SIA_BINARY};
    if (ContDisp_ContentTypeMatches(&type, OTA_PUSH_SIA_TYPE, kSia, 1)) {
        Note(OtaPushOutcome::SessionInitiation, pWspPushInd, mediaType, binaryType, binaryLength);
        ooc_send1(pThis->pOwner, OTA_PUSH_HANDLER_SIA, ooc_ptr(pWspPushInd));
    } else {
        if (binaryType && binaryLength == 1 && binaryType[0] == OTA_PUSH_BROWSER_SETTINGS_BINARY) {
            os_block_dealloc(binaryType);
            os_block_dealloc(mediaType);
            binaryType = nullptr;
            binaryLength = 0;
            mediaType = CopyText(ota_settings_media_type_string);
        }
        if (mediaType || binaryType) {
            Dispatch(pThis, pWspPushInd, mediaType, binaryType, binaryLength);
        } else {
            Note(OtaPushOutcome::Dropped, pWspPushInd);
            FreePush(pWspPushInd);
        }
    }
    os_block_dealloc(mediaType);
    os_block_dealloc(binaryType);
    return true;
}

void RegisterPorts(const OtaPushHandler* pThis) {
    if (void* server = CM_ComMgr_FindServer(WSP_RESOURCE)) {
        for (const std::uint16_t port : {OTA_PUSH_PORT_WSP, OTA_PUSH_PORT_WSP_SECURE}) {
            // In the owner's name: the answers and the pushes go to it.
            if (std::uint8_t* m = WSPInitPushReceiveReq::PACK(WSP_INIT_PUSH_RECEIVE_REQ, port)) {
                ooc_send2(server, CL_SEND_REQUEST, ooc_ptr(pThis->pOwner), ooc_ptr(m));
            }
        }
        ooc_send0(server, CL_RELEASE);
    }
}

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    ooc_send_super(&OtaPushHandler_Class, o, id, a1, a2, a3);
    OtaPushHandler* pThis = P(o);
    pThis->pOwner = ooc_as<void>(a2);
    pThis->pLastPushMessage = nullptr;
    RegisterPorts(pThis);
    return ooc_ptr(o);
}

OocWord Finalize(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    FreePush(P(o)->pLastPushMessage);
    P(o)->pLastPushMessage = nullptr;
    return ooc_send_super(&OtaPushHandler_Class, o, id, a1, a2, a3);
}

OocWord PushInd(void* o, std::uint16_t, OocWord, OocWord messageWord, OocWord key) {
    OtaPushHandler* pThis = P(o);
    auto* message = ooc_as<std::uint8_t>(messageWord);
    if (!message) return 0;
    if (static_cast<std::uint16_t>(key) == OTA_PUSH_KEY_WSP_PUSH_IND) {
        auto* pWspPushInd = static_cast<WSPPushIndRecord*>(os_block_alloc(sizeof(WSPPushIndRecord)));
        if (pWspPushInd) {
            WSPPushInd::UNPACK(message, pWspPushInd);
            if (!pWspPushInd->pHTTPHeader) {
                Note(OtaPushOutcome::Dropped, pWspPushInd);
                FreePush(pWspPushInd);
            } else {
                bool handled = false;
                if (IsLastPushMessage(pWspPushInd) && !pThis->pLastPushMessage) {
                    HOST_CHECK(pThis->pLastPushMessage == NULL);
                    pThis->pLastPushMessage = pWspPushInd;
                    Note(OtaPushOutcome::Held, pWspPushInd);
                    ooc_send0(pThis->pOwner, OTA_PUSH_HANDLER_HELD);
                    handled = true;
                } else {
                    handled = ProcessPush(pThis, pWspPushInd);
                }
                if (!handled) FreePush(pWspPushInd);
            }
        } else {
            // No record to take the push: its blocks go with the message.
            WSPPushIndRecord lost{};
            WSPPushInd::UNPACK(message, &lost);
            WSPPushInd_FreeContent(&lost);
        }
    }
    CM_KMFMes_Free(message);
    return 0;
}

OocWord ProcessHeld(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    OtaPushHandler* pThis = P(o);
    WSPPushIndRecord* held = pThis->pLastPushMessage;
    pThis->pLastPushMessage = nullptr;
    if (held && !ProcessPush(pThis, held)) FreePush(held);
    return 0;
}

// Messages its owner passes on to it (the answers to requests sent in the
// owner's name): nothing here waits for them.
OocWord MessageIn(void*, std::uint16_t, OocWord, OocWord message, OocWord) {
    if (message) CM_KMFMes_Free(ooc_as<std::uint8_t>(message));
    return 0;
}

const OocEvent kEvents[] = {{OOC_CONSTRUCT, Construct},
                            {OOC_FINALIZE, Finalize},
                            {OTA_PUSH_HANDLER_PUSH_IND, PushInd},
                            {OTA_PUSH_HANDLER_PROCESS_HELD, ProcessHeld},
                            {CL_MESSAGE_IN, MessageIn},
                            {0, nullptr}};

}  // namespace

const OocClass OtaPushHandler_Class = {&OtaPushHandler_Class, &Object_Class, kEvents, 5, sizeof(OtaPushHandler),
                                       "OTA Push Handler"};

void* OtaPushHandler_Create(void* owner) { return ooc_new(&OtaPushHandler_Class, nullptr, ooc_ptr(owner), 0); }

void OtaPushHandler_RegisterPorts(void* handler) {
    if (handler) RegisterPorts(P(handler));
}

void OtaPushHandler_RecordForTest(bool on) {
    std::lock_guard<std::mutex> guard(g_takenLock);
    g_recording.store(on, std::memory_order_relaxed);
    g_taken.clear();
}

std::vector<OtaPushHandlerTaken> OtaPushHandler_TakenForTest() {
    std::lock_guard<std::mutex> guard(g_takenLock);
    return g_taken;
}
