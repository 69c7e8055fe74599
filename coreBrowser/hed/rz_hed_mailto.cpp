/*
 * Turns a mailto URL into a heap record for the message editor, and passes a wtai URL to an
 * interface object registered beforehand. For mailto, the dispatcher calls the parser, which
 * unescapes what follows the scheme and has the query parser cut it into fields. Ownership of the
 * record moves along that path: a parsing step that fails frees it, and a send to the editor gives
 * it away. The wtai side parses nothing and keeps only the interface pointer.
 */
#include "rz_hed_mailto.h"

#include "imode_ext_events.h"
#include "cm_commgr.h"
#include "cm_connlayer.h"
#include "ooc.h"
#include "rz_hed_loader.h"
#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"
#include "zn.h"

namespace {

// Borrowed: no reference is taken or released here, so whoever sets it must set null again before
// the object goes.
void* g_wtaInterface = nullptr;

// The characters [begin, end) as a new string; null when out of memory.
RZ_Ucs2* Copy(const RZ_Ucs2* begin, const RZ_Ucs2* end) {
    const auto length = static_cast<RZ_Uint32>(end - begin);
    // The terminator goes to copy[length], so the string needs room for length + 1 characters. An
    // empty range gives an empty string, not null.
    RZ_Ucs2* copy = RZ_Str_New(length);
    if (!copy) return nullptr;
    for (RZ_Uint32 i = 0; i < length; ++i) copy[i] = begin[i];
    copy[length] = 0;
    return copy;
}

// Replaces the field with a copy of [begin, end); false when out of memory.
bool Take(RZ_Ucs2** field, const RZ_Ucs2* begin, const RZ_Ucs2* end) {
    // The copy is made before the old value is deleted, so a failure leaves the field as it was. A
    // repeated parameter keeps its last value: "cc=a&cc=b" ends with "b".
    RZ_Ucs2* value = Copy(begin, end);
    if (!value) return false;
    RZ_Str_Delete(*field);
    *field = value;
    return true;
}

// Gives `end`, not null, when the character is absent; callers compare with `end`.
const RZ_Ucs2* Find(const RZ_Ucs2* from, const RZ_Ucs2* end, RZ_Ucs2 c) {
    while (from < end && *from != c) ++from;
    return from;
}

// Whether [begin, end) starts with the ASCII prefix, ignoring case.
bool StartsWith(const RZ_Ucs2* begin, const RZ_Ucs2* end, const char* prefix) {
    // Only the text is lowered, so the prefix must be given in lower case. Testing `begin == end`
    // first keeps the match inside the parameter: "cc" alone does not match "cc=".
    for (; *prefix; ++prefix, ++begin) {
        if (begin == end || RZ_Str_ToLower(*begin) != static_cast<RZ_Ucs2>(*prefix)) return false;
    }
    return true;
}

RZ_Status_t Fail(RZ_HED_MailtoRecord_t* record, RZ_Status_t status) {
    RZ_HED_Mailto_DeleteRecord(record);
    return status;
}

}  // namespace

const RZ_HED_UrlDispatcher_t RZ_HED_UJXMailtoDispatcher = {"mailto"};
const RZ_HED_UrlDispatcher_t RZ_HED_UJXWtaiDispatcher = {"wtai"};

RZ_HED_MailtoRecord_t* RZ_HED_Mailto_CreateRecord() {
    auto* record = static_cast<RZ_HED_MailtoRecord_t*>(RZ_Mem_Malloc(sizeof(RZ_HED_MailtoRecord_t)));
    if (record) *record = RZ_HED_MailtoRecord_t{nullptr, nullptr, nullptr, nullptr};
    return record;
}

void RZ_HED_Mailto_DeleteRecord(RZ_HED_MailtoRecord_t* record) {
    if (!record) return;
    RZ_Str_Delete(record->to);
    RZ_Str_Delete(record->cc);
    RZ_Str_Delete(record->body);
    RZ_Str_Delete(record->otherParameter);
    RZ_Mem_Free(record);
}

// For "a@b?cc=c&body=hi" the part before '?' becomes `to`, then the loop takes "cc=c" and
// "body=hi" in turn.
RZ_Status_t RZ_HED_Mailto_ParseQuery(const RZ_Ucs2* text, RZ_HED_MailtoRecord_t* record) {
    RZ_ASSERT(text && record);
    const RZ_Ucs2* end = text + RZ_Str_StrlenWide(text);
    const RZ_Ucs2* question = Find(text, end, '?');
    if (question == end) {
        // A recipient alone; recipients joined by '&' need a '?' after them.
        if (Find(text, end, '&') != end) return Fail(record, RZ_STAT_FAILURE);
        // Empty text also lands here and gives an empty `to`, whereas "?cc=c" leaves `to` null.
        return Take(&record->to, text, end) ? RZ_STAT_SUCCESS : Fail(record, RZ_STAT_FAILURE);
    }
    if (Find(question + 1, end, '?') != end) return Fail(record, RZ_STAT_FAILURE);
    if (question != text && !Take(&record->to, text, question)) return Fail(record, RZ_STAT_FAILURE);

    for (const RZ_Ucs2* at = question + 1; at < end;) {
        const RZ_Ucs2* stop = Find(at, end, '&');
        bool kept;
        if (StartsWith(at, stop, "to="))
            kept = Take(&record->to, at + 3, stop);
        else if (StartsWith(at, stop, "cc="))
            kept = Take(&record->cc, at + 3, stop);
        else if (StartsWith(at, stop, "body="))
            kept = Take(&record->body, at + 5, stop);
        else
            kept = Take(&record->otherParameter, at, stop);
        if (!kept) return Fail(record, RZ_STAT_FAILURE);
        // After a trailing '&' this equals `end`, so the loop stops without taking an empty
        // parameter.
        at = stop == end ? end : stop + 1;
    }
    return RZ_STAT_SUCCESS;
}

RZ_Status_t RZ_HED_Mailto_Parse(const RZ_Ucs2* url, RZ_HED_MailtoRecord_t** out) {
    RZ_ASSERT(out);
    *out = nullptr;
    RZ_HED_MailtoRecord_t* record = RZ_HED_Mailto_CreateRecord();
    if (!record) return RZ_STAT_OUT_OF_MEMORY;
    RZ_Url_Parts parts{};
    if (!url || !RZ_Url_Parse(url, &parts)) return Fail(record, RZ_STAT_BAD_URL);
    if (!parts.schemeStart || !parts.schemeEnd) return Fail(record, RZ_STAT_OUT_OF_MEMORY);

    // Everything after the scheme's colon, unescaped; only ASCII may come
    // out of it.
    const RZ_Ucs2* rest = parts.schemeEnd + 1;
    // Escapes are checked before the unescaped length is computed, as that length sizes the buffer
    // filled below.
    if (!RZ_Url_IsValidEscaping(rest)) return Fail(record, RZ_STAT_FAILURE);
    RZ_Ucs2* text = RZ_Str_New(RZ_Url_GetUnescapedLength(rest));
    if (!text) return Fail(record, RZ_STAT_OUT_OF_MEMORY);
    if (!RZ_Url_Unescape(rest, text)) {
        RZ_Str_Delete(text);
        return Fail(record, RZ_STAT_FAILURE);
    }
    const RZ_Status_t status = RZ_HED_Mailto_ParseQuery(text, record);
    RZ_Str_Delete(text);
    // On failure the query parser has already freed the record, so calling Fail here would free it
    // twice; `*out` simply stays null.
    if (status == RZ_STAT_SUCCESS) *out = record;
    return status;
}

RZ_Status_t RZ_HED_UJXMailtoDispatcher_Dispatch(const RZ_HED_UrlDispatcher_t* dispatcher, const RZ_Ucs2* url) {
    RZ_ASSERT(dispatcher);
    RZ_HED_MailtoRecord_t* record = nullptr;
    const RZ_Status_t status = RZ_HED_Mailto_Parse(url, &record);
    if (status != RZ_STAT_SUCCESS) return status;
    void* editor = CM_ComMgr_Instance()
                       ? CM_ComMgr_ObjectByAddress(zn_address_make(ZN_DEV_OWN, IMODE_EXT_APP_OBJECT))
                       : nullptr;
    // A proxy counts as no editor. The record has not been handed over yet, so it is freed here,
    // and the reference from the lookup is given back on this path too.
    if (!editor || CL_IsProxy(editor)) {
        // Only the UI task has the message editor's application.
        RZ_Logger_Log(2, "mailto: no message editor to take the record");
        if (editor) ooc_send0(editor, CL_RELEASE);
        RZ_HED_Mailto_DeleteRecord(record);
        return RZ_STAT_NOT_DISPATCHED;
    }
    // From this send on the record belongs to the editor and must not be read or freed here; only
    // the lookup's reference is still to be released.
    ooc_send1(editor, IMODE_EXT_MAILTO, ooc_ptr(record));
    ooc_send0(editor, CL_RELEASE);
    return RZ_STAT_LOAD_CANCELLED;
}

// The status is the same with or without an interface, so it does not tell the caller whether the
// URL was taken.
RZ_Status_t RZ_HED_UJXWtaiDispatcher_Dispatch(const RZ_HED_UrlDispatcher_t* dispatcher, const RZ_Ucs2* url) {
    RZ_ASSERT(dispatcher);
    if (g_wtaInterface)
        ooc_send1(g_wtaInterface, RZ_HED_WTA_SEND_REQUEST, ooc_ptr(url));
    else
        RZ_Logger_Log(2, "wtai: no WTA interface to take the URL");
    return RZ_STAT_LOAD_CANCELLED;
}

void RZ_HED_UJXWtaiDispatcher_SetWtaInterface(void* wtaInterface) { g_wtaInterface = wtaInterface; }
