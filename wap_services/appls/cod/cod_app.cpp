// CodApp: the application object, its messages and the rules its states
// apply; the states themselves are in cod_states.cpp.
#include "cod_app.h"

#include <cstring>

#include "blank_app.h"
#include "cm_commgr.h"
#include "cont_disp.h"
#include "host/fatal.h"
#include "kmf_msg.h"
#include "os_mem.h"
#include "start_url_app.h"
#include "text.h"

#include "cod_internal.h"

namespace {

// The single instance lives in static storage: CodApp_Create zeroes and constructs it in place,
// and CodApp_Instance returns the same address.
CodApp g_app;

CodApp* A(void* o) { return static_cast<CodApp*>(o); }

std::uint32_t Status(const std::uint8_t* p) {
    // The status word occupies payload bytes 4 to 7, so a payload under 8 bytes yields 0xFFFFFFFF
    // instead of reading past its end. The memcpy avoids relying on the alignment of p.
    if (kmf_payload_available(p) < 8) return 0xFFFFFFFFu;
    std::uint32_t s;
    std::memcpy(&s, p + 4, sizeof s);
    return s;
}

// A dispatched descriptor: taken only while idle; its bytes are copied, the
// dispatcher is answered at once. No event: the dispatcher's acknowledgement
// starts the download.
void TakeDescriptor(CodApp* a, const std::uint8_t* p) {
    // In another state the descriptor is dropped without an answer to the dispatcher; MessageIn
    // frees the message either way.
    if (a->state != COD_STATE_IDLE) return;
    ContDispDispatchInd* ind = ContDisp_UnpackDispatchInd(p);
    if (!ind) return;
    // The earlier copy goes only once the new indication has been unpacked, and before its pointer
    // is overwritten below.
    cod::FreeContent(a);
    if (ind->data && ind->dataLength > 0) {
        a->content = static_cast<std::uint8_t*>(os_block_alloc(ind->dataLength));
        if (a->content) {
            std::memcpy(a->content, ind->data, ind->dataLength);
            a->contentLength = ind->dataLength;
        }
    }
    a->charset = ind->charset;
    // The match is exact and case-sensitive; a missing type also gives 1. CodApp_InfoText leaves
    // out the price line when this is not 0.
    a->otherType = ind->mimeType && std::strcmp(ind->mimeType, COD_MIME_TYPE) == 0 ? 0 : 1;
    // Sets 253 and 254 are replaced by a guess from the leading bytes. This reads the copy, so it
    // must follow the copying above; without a copy the result is 253.
    if (a->charset == 253 || a->charset == 254) a->charset = CodApp_DetectCharset(a->content, a->contentLength);
    // The answer needs the key held in the indication, so it must go out before the indication is
    // freed.
    ContDisp_DispatchResp(a, ind->key, CONT_DISP_SUCCESS);
    ContDisp_FreeDispatchInd(ind);
}

// ---- Events ----

OocWord Construct(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    // The base class constructs its part first; after that the application's own fields are set to
    // empty.
    ooc_send_super(&CodApp_Class, o, id, a1, a2, a3);
    CodApp* a = A(o);
    a->viewerParams = nullptr;
    a->notedErrorText = nullptr;
    a->pContentLoadResp = nullptr;
    a->reportText = nullptr;
    a->blankScreen = nullptr;
    a->pLoaderDeleg = nullptr;
    std::memset(&a->info, 0, sizeof a->info);
    a->content = nullptr;
    a->contentLength = 0;
    a->charset = 0;
    a->otherType = 0;
    a->state = 0;
    return 0;
}

OocWord Finalise(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    return ooc_send_super(&CodApp_Class, o, id, a1, a2, a3);
}

OocWord Lifecycle(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    const OocWord r = ooc_send_super(&CodApp_Class, o, id, a1, a2, a3);
    // Only the lifecycle event with argument 0 subscribes and enters the first state. The base
    // class has handled the event by then, and its result is what the caller gets.
    if (a1 == 0) {
        CodApp* a = A(o);
        ContDisp_SubscribeReq(COD_TID_SUBSCRIBE, a, COD_MIME_TYPE, nullptr, 0);
        a->state = COD_STATE_FIRST;
    }
    return r;
}

OocWord MessageIn(void* o, std::uint16_t id, OocWord a1, OocWord a2, OocWord a3) {
    CodApp* a = A(o);
    auto* p = ooc_as<std::uint8_t>(a2);
    const auto key = static_cast<std::uint16_t>(a3);
    // The high byte of the key names the sending resource. Messages from elsewhere, or without a
    // payload, go to the base class unfreed; the cases below that handle a message themselves free
    // it exactly once.
    if (!p || (key >> 8) != CONTDISP_RESOURCE) return ooc_send_super(&CodApp_Class, o, id, a1, a2, a3);
    switch (key) {
        case CONTDISP_SUBSCRIBE_RESP: {
            // The status is read before the message is freed, because p is invalid afterwards. The
            // event follows last, so the state handler runs with the message already released.
            const std::uint32_t status = Status(p);
            CM_KMFMes_Free(p);
            HOST_CHECK(status == CONT_DISP_SUCCESS);
            CodApp_SendEvent(a, COD_EV_SUBSCRIBED);
            return 0;
        }
        case CONTDISP_UNSUBSCRIBE_RESP:
            CM_KMFMes_Free(p);
            host::assert_report("FALSE", __FILE__, __LINE__);
            return 0;
        case CONTDISP_DISPATCH_RESP: {
            const std::uint32_t status = Status(p);
            CM_KMFMes_Free(p);
            CodApp_SendEvent(a, status == CONT_DISP_SUCCESS ? COD_EV_DISPATCHED : COD_EV_NOT_DISPATCHED);
            return 0;
        }
        case CONTDISP_DISPATCH_IND:
            TakeDescriptor(a, p);
            CM_KMFMes_Free(p);
            return 0;
        case CONTDISP_DISPATCH_IND_ACK:
            CM_KMFMes_Free(p);
            CodApp_SendEvent(a, COD_EV_DESCRIPTOR_TAKEN);
            return 0;
        case CONTDISP_IS_SUPPORTED_RESP: {
            const std::uint32_t status = Status(p);
            CM_KMFMes_Free(p);
            CodApp_SendEvent(a, status == CONT_DISP_SUCCESS ? COD_EV_SUPPORTED : COD_EV_NOT_SUPPORTED);
            return 0;
        }
        default: return ooc_send_super(&CodApp_Class, o, id, a1, a2, a3);
    }
}

OocWord ViewerResult(void* o, std::uint16_t, OocWord a1, OocWord, OocWord) {
    switch (a1) {
        case 1: CodApp_SendEvent(A(o), COD_EV_ACCEPTED); break;
        case 0: CodApp_SendEvent(A(o), COD_EV_DECLINED); break;
        case 2: CodApp_SendEvent(A(o), COD_EV_ABORT); break;
        default: host::assert_report("FALSE", __FILE__, __LINE__); break;
    }
    return 0;
}

// Opening and closing both become the same continue event; the current state decides what it
// means.
OocWord PanelOpenedOrClosed(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CodApp_SendEvent(A(o), COD_EV_CONTINUE);
    return 0;
}

OocWord PanelNotified(void* o, std::uint16_t, OocWord a1, OocWord a2, OocWord) {
    // Only the low 16 bits identify the notification: 0x000100F4 is masked to 0x00F4, which is
    // 244, COD_NTF_ABORT.
    switch (a1 & 0xFFFF) {
        case COD_NTF_NOTE_CLOSED:
            // A closed note moves the state machine on only with the value 1 or 2; other values
            // are ignored.
            if (a2 == 1 || a2 == 2) CodApp_SendEvent(A(o), COD_EV_CONTINUE);
            break;
        case COD_NTF_ABORT: CodApp_SendEvent(A(o), COD_EV_ABORT); break;
        case COD_NTF_SOFT_KEY: CodApp_SendEvent(A(o), COD_EV_SOFT_KEY); break;
        default: break;
    }
    return 0;
}

OocWord BlankEnded(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // The pointer is cleared before the event, so the abort handling does not find a screen that
    // has already ended.
    A(o)->blankScreen = nullptr;
    CodApp_SendEvent(A(o), COD_EV_ABORT);
    return 0;
}

// The blank screen's soft keys end it too: it is forgotten, nothing else.
OocWord BlankGone(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    A(o)->blankScreen = nullptr;
    return 0;
}

OocWord Ignored(void*, std::uint16_t, OocWord, OocWord, OocWord) { return 0; }

OocWord LoaderShutDown(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    CodApp* a = A(o);
    // The state handler runs while pLoaderDeleg still holds its old value. The pointer is cleared
    // afterwards, whatever the handler stored in it.
    CodApp_SendEvent(a, COD_EV_LOADER_GONE);
    a->pLoaderDeleg = nullptr;
    return 0;
}

OocWord LoadResponse(void* o, std::uint16_t, OocWord a1, OocWord, OocWord a3) {
    auto* response = ooc_as<HTTP_Delegate_Response>(a1);
    const std::uint8_t event = CodLoader_LoadRespEvent(response, a3);
    // Event 0 marks a cancelled load: no state hears of it, so the response is freed here. With
    // other events the response travels on to the state machine and is not freed here.
    if (event == 0) {
        CodLoader_FreeResponse(response);
        return 0;
    }
    CodApp_SendEvent(A(o), event, response);
    return 0;
}

OocWord LoadsCancelled(void* o, std::uint16_t, OocWord, OocWord, OocWord) {
    // Cancelled loads are silent in LoadResponse; this answer to the cancel-all request is what
    // tells the state machine about the cancellation.
    CodApp_SendEvent(A(o), COD_EV_CANCELLED);
    return 0;
}

OocWord Unexpected(void*, std::uint16_t, OocWord, OocWord, OocWord) {
    host::assert_report("0", __FILE__, __LINE__);
    return 0;
}

const OocEvent kEvents[] = {
    {OOC_CONSTRUCT, Construct},
    {OOC_FINALIZE, Finalise},
    {CL_LIFECYCLE, Lifecycle},
    {CL_MESSAGE_IN, MessageIn},
    {TEXT_VIEWER_RESP, ViewerResult},
    {PANELAPP_OPENED, PanelOpenedOrClosed},
    {PANELAPP_CLOSED, PanelOpenedOrClosed},
    {PANELAPP_NOTIFIED, PanelNotified},
    {BLANK_DELEG_KEY, BlankEnded},
    {BLANK_DELEG_LEFT, BlankGone},
    {BLANK_DELEG_RIGHT, BlankGone},
    {START_URL_APP_DONE, Ignored},
    {PM_HTTPDELEGATE_SHUTDOWN_RESP, LoaderShutDown},
    {PM_HTTPDELEGATE_LOAD_RESP, LoadResponse},
    {PM_HTTPDELEGATE_CANCELALL_RESP, LoadsCancelled},
    {0xC022, Unexpected},
    {PM_HTTPDELEGATE_LOAD_ACK, Ignored},
    {0xC024, Ignored},
    {0xC025, Ignored},
    {PM_HTTPDELEGATE_BEARER_STATUS, Ignored},
    {PM_HTTPDELEGATE_CLEARCACHE_RESP, Ignored},
    {PM_HTTPDELEGATE_CLEARCOOKIE_RESP, Ignored},
    {0, nullptr},
};

}  // namespace

// The count 22 covers the entries of kEvents without the closing null entry, so it has to change
// whenever a handler is added or removed.
const OocClass CodApp_Class = {&CodApp_Class, &PanelApp_Class, kEvents, 22, sizeof(CodApp), "CodApp"};

void CodApp_Create(std::uint16_t object) {
    // Zeroing and construction come before the registration, so the object is complete when it
    // becomes known under its number. Calling this again would wipe pointers the object still
    // holds.
    std::memset(static_cast<void*>(&g_app), 0, sizeof g_app);
    ooc_send(const_cast<OocClass*>(&CodApp_Class), OOC_NEW, ooc_ptr(&g_app), object, 0);
    CM_ComMgr_Register(&g_app, object, 0);
}

CodApp* CodApp_Instance() { return &g_app; }

std::uint16_t CodApp_DetectCharset(const std::uint8_t* d, std::uint32_t length) {
    // Four bytes are needed for the comparisons below; with fewer, the set stays unknown.
    if (!d || length < 4) return 253;
    const auto is = [d](std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t e) {
        return d[0] == a && d[1] == b && d[2] == c && d[3] == e;
    };
    // The four-byte patterns come first because FF FE 00 00 also starts with the two-byte mark FF
    // FE.
    if (is(0x00, 0x00, 0xFE, 0xFF) || is(0x00, 0x00, 0x00, 0x3C) || is(0xFF, 0xFE, 0x00, 0x00) ||
        is(0x3C, 0x00, 0x00, 0x00))
        return 106;
    // A two-byte mark counts only when the next two bytes are not both zero: FE FF 00 43 gives
    // 1000, while FE FF 00 00 falls through to 4.
    if (((d[0] == 0xFE && d[1] == 0xFF) || (d[0] == 0xFF && d[1] == 0xFE)) && (d[2] != 0 || d[3] != 0)) return 1000;
    // Without a mark, "<?" in two-byte units of either byte order is recognised. The next test
    // takes "<?xm" in single bytes or the UTF-8 mark. Text starting with "COD-" matches none of
    // these and gives 4.
    if (is(0x00, 0x3C, 0x00, 0x3F) || is(0x3C, 0x00, 0x3F, 0x00)) return 1000;
    if (is(0x3C, 0x3F, 0x78, 0x6D) || (d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF)) return 106;
    return 4;
}

namespace {

// Advances the caller's write position and adds no terminator. A null string adds nothing. There
// is no bounds check, so the caller must have sized the buffer.
void Append(ucs2_char*& at, const ucs2_char* s) {
    for (; s && *s; ++s) *at++ = *s;
}

}  // namespace

ucs2_char* CodApp_InfoText(const CodInfo* info, std::uint32_t otherType) {
    struct Line {
        std::uint16_t label;
        std::uint8_t field;
    };
    const Line lines[] = {{COD_TXT_LABEL_NAME, COD_NAME},
                          {COD_TXT_LABEL_PRICE, COD_PRICE},
                          {COD_TXT_LABEL_DESCRIPTION, COD_DESCRIPTION},
                          {COD_TXT_LABEL_SIZE, COD_SIZE},
                          {COD_TXT_LABEL_VENDOR, COD_VENDOR}};
    static const ucs2_char kBlank[] = {' ', 0};
    static const ucs2_char kLineFeed[] = {'\n', 0};
    // Starts at one unit for the terminator. This first pass measures the lines and the second
    // writes them, so both must cover the same parts.
    std::uint32_t units = 1;
    for (const Line& l : lines) {
        // The 3 covers the blank, the line feed and the blank that replaces a missing value. A
        // 5-unit label without a value counts 8 and fills 8; with a 4-unit value it counts 12 and
        // fills 11. The price line is counted even when it is skipped later, which only leaves
        // room over.
        units += ucs2_strlen(text_get(TEXT_ID(l.label), text_current_language)) + 3;
        if (info->fields[l.field]) units += ucs2_strlen(info->fields[l.field]);
    }
    auto* text = static_cast<ucs2_char*>(os_block_alloc(units * sizeof(ucs2_char)));
    if (!text) return nullptr;
    ucs2_char* at = text;
    for (const Line& l : lines) {
        if (l.field == COD_PRICE && otherType != 0) continue;
        Append(at, text_get(TEXT_ID(l.label), text_current_language));
        Append(at, kBlank);
        Append(at, info->fields[l.field] ? info->fields[l.field] : kBlank);
        Append(at, kLineFeed);
    }
    *at = 0;
    return text;
}

const ucs2_char* CodApp_InfoTitle(const ucs2_char* codType) {
    // The main type: up to the first "/", or the whole type without one.
    static const struct {
        const char* main;
        std::uint16_t title;
    } kTitles[] = {{"image", COD_TXT_TITLE_IMAGE}, {"audio", COD_TXT_TITLE_AUDIO},
                   {"application", COD_TXT_TITLE_APPLICATION}};
    // A null type leaves n at 0, which matches no entry and ends in the general title.
    std::uint32_t n = 0;
    while (codType && codType[n] && codType[n] != '/') ++n;
    for (const auto& t : kTitles) {
        // Comparing lengths first rules out prefixes: "image/gif" gives n = 5 and matches "image",
        // while "images/gif" gives 6 and does not. Case matters too, so "Image/gif" gets the
        // general title.
        if (std::strlen(t.main) != n) continue;
        std::uint32_t k = 0;
        while (k < n && codType[k] == static_cast<unsigned char>(t.main[k])) ++k;
        if (k == n) return TEXT_ID(t.title);
    }
    return TEXT_ID(COD_TXT_TITLE_OTHER);
}
