// The user agent's two requests to the script engine.
#include "rzx_script_handler.h"
#include "rz_wml_msgs.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"

namespace {

RZ_Ucs2* Copy(const RZ_Ucs2* text) { return text ? RZ_Str_Strdup(text) : nullptr; }

// The record's strings and the record; the content stays with its owner.
void FreeStrings(RZ_Script_RunRecord_t* record) {
    RZ_Mem_Free(record->url);
    RZ_Mem_Free(record->query);
    RZ_Mem_Free(record->referer);
    RZ_Mem_Free(record);
}

// Null stands for an unknown address of either side as well as for a message that could not be
// made; both callers turn it into RZ_STAT_OUT_OF_MEMORY.
RZ_Msg_t* NewRequest(RZ_Uint16 type) {
    RZ_Uint16 from = 0, to = 0;
    if (RZ_Msg_GetAddress(RZ_WML_MSG_KEY_USER_AGENT, &from) != RZ_STAT_SUCCESS ||
        RZ_Msg_GetAddress(RZ_WML_MSG_KEY_SCRIPT_ENGINE, &to) != RZ_STAT_SUCCESS)
        return nullptr;
    return RZ_Msg_New(1, from, to, type);
}

}  // namespace

// Copies the three strings, so the caller may release its own after the call. The content is
// passed by pointer and not copied, so it must outlive the request.
RZ_Status_t RZ_Wml_RunScript(const RZ_Ucs2* url, const RZ_Ucs2* query, const RZ_Ucs2* referer, RZ_Uint8* content,
                             RZ_Uint32 length, RZ_Uint16 charset) {
    RZ_Logger_Log(4, "RZ_Wml_RunScript: %s", url);
    auto* record = static_cast<RZ_Script_RunRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_Script_RunRecord_t)));
    if (!record) return RZ_STAT_OUT_OF_MEMORY;
    *record = RZ_Script_RunRecord_t{Copy(url), Copy(query), Copy(referer), content, length, charset};
    // A null copy is an error only if its source was not null, since absent strings are allowed.
    if ((url && !record->url) || (query && !record->query) || (referer && !record->referer)) {
        FreeStrings(record);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    RZ_Msg_t* msg = NewRequest(300);
    if (!msg) {
        FreeStrings(record);
        return RZ_STAT_OUT_OF_MEMORY;
    }
    // The record travels with the message. After a successful send neither is touched here again;
    // after a failed one both are released.
    msg->data = record;
    const RZ_Status_t sent = RZ_Msg_Send(msg);
    if (sent != RZ_STAT_SUCCESS) {
        FreeStrings(record);
        RZ_Msg_Delete(msg);
    }
    return sent;
}

RZ_Status_t RZ_Wml_AbortScript() {
    RZ_Msg_t* msg = NewRequest(302);
    if (!msg) return RZ_STAT_OUT_OF_MEMORY;
    const RZ_Status_t sent = RZ_Msg_Send(msg);
    if (sent != RZ_STAT_SUCCESS) RZ_Msg_Delete(msg);
    return sent;
}
