// The hand-offs of URLs the browser does not load: a mailto URL becomes a
// mailto record for the phone's message editor (ImodeExtApp, event 0x43E1),
// a wtai URL goes as it is to the browser application's WTA interface
// (IF Wta, event 0xC007). Both answer 39, the URL handed on.
#pragma once

#include <cstdint>

#include "rz_status.h"
#include "rz_types.h"

// A parsed mailto URL: every field a UCS-2 string owned by the record, null
// when absent. `otherParameter` is the last parameter other than to, cc and
// body, kept whole as "name=value"; the editor takes it as the subject when
// it starts with "subject=".
struct RZ_HED_MailtoRecord_t {
    RZ_Ucs2* to;
    RZ_Ucs2* cc;
    RZ_Ucs2* body;
    RZ_Ucs2* otherParameter;
};

// A zeroed record, null when out of memory.
RZ_HED_MailtoRecord_t* RZ_HED_Mailto_CreateRecord();
// Frees the four strings and the record; null is ignored.
void RZ_HED_Mailto_DeleteRecord(RZ_HED_MailtoRecord_t* record);

// 1 with a new record in `record`; 17 when the URL does not parse; 10 when
// it has no scheme or memory runs out; 0 for a bad escape, a character
// outside ASCII after unescaping, or a malformed parameter part. On failure
// `record` is null.
RZ_Status_t RZ_HED_Mailto_Parse(const RZ_Ucs2* url, RZ_HED_MailtoRecord_t** record);
// Fills the record from unescaped text after the scheme: 1, or 0 with the
// record freed.
RZ_Status_t RZ_HED_Mailto_ParseQuery(const RZ_Ucs2* text, RZ_HED_MailtoRecord_t* record);

// The two dispatchers: constant objects without state, checked only for
// presence.
struct RZ_HED_UrlDispatcher_t {
    const char* name;
};
extern const RZ_HED_UrlDispatcher_t RZ_HED_UJXMailtoDispatcher;
extern const RZ_HED_UrlDispatcher_t RZ_HED_UJXWtaiDispatcher;

// Parses the URL and sends the record to ImodeExtApp, which takes it over:
// 39; the parse status when it does not parse (nothing is sent); 147 when no
// message editor is there to take it.
RZ_Status_t RZ_HED_UJXMailtoDispatcher_Dispatch(const RZ_HED_UrlDispatcher_t* dispatcher, const RZ_Ucs2* url);
// Sends the URL to the WTA interface (copied there during the call; it stays
// the caller's): 39.
RZ_Status_t RZ_HED_UJXWtaiDispatcher_Dispatch(const RZ_HED_UrlDispatcher_t* dispatcher, const RZ_Ucs2* url);

// The browser application's WTA interface object, which the application
// names when it creates it and clears when it goes; null for none.
void RZ_HED_UJXWtaiDispatcher_SetWtaInterface(void* wtaInterface);

// The WTA interface's send-request event (UCS-2 URL).
constexpr std::uint16_t RZ_HED_WTA_SEND_REQUEST = 0xC007;
