// The libraries that reach outside the interpreter: WMLBrowser (id 4),
// Dialogs (5), Crypto (6), WTAPublic (512) and the vendor library (32768).
// Except WMLBrowser.getCurrentCard each function checks its arguments and
// sends one request; the answer pushes the call's value.
#include "rz_wae.h"
#include "rzx_mem_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_lib.h"
#include "scr_lib_args.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

// Terminated texts owned by one call.
struct Texts {
    RZ_Ucs2* p[4] = {nullptr, nullptr, nullptr, nullptr};
    ~Texts() {
        for (RZ_Ucs2* t : p) RZ_Str_Delete(t);
    }
};

// A text argument (trimmed or not); null for invalid or without memory.
RZ_Ucs2* ToText(const ScriptVar& v, bool trim) {
    if (v.type == VAL_TYPE_INVALID) return nullptr;
    return trim ? RZ_Script_Val_ToTrimmedUcs2(v) : RZ_Script_Val_ToUcs2(v);
}

// The end of a call that sends a request: suspended when it went out,
// otherwise invalid and the script goes on.
bool Sent(bool sent) {
    if (sent) return true;
    RZ_ScriptLib_PushInvalid();
    return false;
}

// Refused arguments: invalid and no request.
bool Refused() {
    RZ_ScriptLib_PushInvalid();
    return false;
}

// The characters a variable's value may hold.
bool IsValidValue(const RZ_Ucs2* value) {
    for (const RZ_Ucs2* p = value; *p; ++p) {
        const RZ_Ucs2 c = *p;
        const bool ok = c == 9 || c == 10 || c == 13 || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
        if (!ok) return false;
    }
    return true;
}

// ---- WMLBrowser ----

bool GetVar() {
    ScriptLibArgs args(1);
    Texts t;
    if (!(t.p[0] = ToText(args[0], true)) || !RZ_NVPair_IsValidName(t.p[0])) return Refused();
    return Sent(RZ_Script_RequestGetVar(t.p[0]));
}

bool SetVar() {
    ScriptLibArgs args(2);
    Texts t;
    if (!(t.p[0] = ToText(args[0], true)) || !(t.p[1] = ToText(args[1], false)) ||
        !RZ_NVPair_IsValidName(t.p[0]) || !IsValidValue(t.p[1]))
        return Refused();
    return Sent(RZ_Script_RequestSetVar(t.p[0], t.p[1]));
}

bool Go() {
    ScriptLibArgs args(1);
    Texts t;
    if (!(t.p[0] = ToText(args[0], true))) return Refused();
    return Sent(RZ_Script_RequestGo(t.p[0]));
}

bool Prev() { return Sent(RZ_Script_RequestPrev()); }
bool NewContext() { return Sent(RZ_Script_RequestNewContext()); }
bool Refresh() { return Sent(RZ_Script_RequestRefresh()); }

// The current card (the response URL of the user agent's current
// interpreter) relative to the running unit.
bool GetCurrentCard() {
    RZ_Wae_Context_t* wae = RZ_Wae_Get();
    const RZ_Ucs2* card = wae && wae->wml ? wae->wml->responseUrl : nullptr;
    if (!card) return RZ_ScriptLib_PushInvalid();
    RZ_Ucs2* relative = RZ_ScriptLib_SmallestRelative(RZ_Script_Frame_GetUrl(), card);
    if (!relative) {
        RZ_ScriptLib_PushInvalid();
        return RZ_Script_GetError() != SCR_ERR_MEMORY;
    }
    const bool ok = RZ_ScriptLib_PushUcs2(relative);
    RZ_Str_Delete(relative);
    return ok;
}

// ---- Dialogs: the texts untrimmed ----

bool Prompt() {
    ScriptLibArgs args(2);
    Texts t;
    if (args.AnyInvalid() || !(t.p[0] = ToText(args[0], false)) || !(t.p[1] = ToText(args[1], false)))
        return Refused();
    return Sent(RZ_Script_RequestPrompt(t.p[0], t.p[1]));
}

bool Confirm() {
    ScriptLibArgs args(3);
    Texts t;
    if (args.AnyInvalid()) return Refused();
    for (int i = 0; i < 3; ++i)
        if (!(t.p[i] = ToText(args[i], false))) return Refused();
    return Sent(RZ_Script_RequestConfirm(t.p[0], t.p[1], t.p[2]));
}

bool Alert() {
    ScriptLibArgs args(1);
    Texts t;
    if (!(t.p[0] = ToText(args[0], false))) return Refused();
    return Sent(RZ_Script_RequestAlert(t.p[0]));
}

// ---- Crypto ----

constexpr RZ_Uint32 kKeyHashLength = 20;

// signText(stringToSign, options, keyIdType, keyId).
bool SignText() {
    ScriptLibArgs args(4);
    if (args[3].type == VAL_TYPE_INVALID) return Refused();
    RZ_Int32 options = 0, keyIdType = 0;
    if (!RZ_Script_Val_ToInt(args[2], &keyIdType) || !RZ_Script_Val_ToInt(args[1], &options) || keyIdType < 0 ||
        options < 0)
        return Refused();
    Texts t;
    if (!(t.p[0] = ToText(args[0], true)) || !t.p[0][0]) return Refused();
    ScriptStr* keyId = nullptr;
    if (!RZ_Script_Val_ToString(args[3], &keyId)) return Refused();
    const RZ_Uint32 n = str_length(keyId);
    bool ok = n % kKeyHashLength == 0;
    RZ_Uint8* bytes = nullptr;
    if (ok && n > 0) {
        bytes = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(n));
        if (!bytes) {
            RZ_Script_SetError(SCR_ERR_MEMORY);
            ok = false;
        }
        for (RZ_Uint32 i = 0; ok && i < n; ++i) {
            const RZ_Ucs2 c = str_chars(keyId)[i];
            if (c >= 256) ok = false;
            else bytes[i] = static_cast<RZ_Uint8>(c);
        }
    }
    str_free(keyId);
    const bool sent = ok && RZ_Script_RequestSignText(t.p[0], options, keyIdType, bytes, n);
    RZ_Mem_Free(bytes);
    if (!ok) return Refused();
    return Sent(sent);
}

// ---- WTAPublic and the vendor library: trimmed texts ----

bool MakeCall() {
    ScriptLibArgs args(1);
    Texts t;
    if (!(t.p[0] = ToText(args[0], true)) || !RZ_Script_IsDigitString(t.p[0])) return Refused();
    return Sent(RZ_Script_RequestMakeCall(t.p[0]));
}

bool SendDTMF() {
    ScriptLibArgs args(1);
    Texts t;
    if (!(t.p[0] = ToText(args[0], true)) || !RZ_Script_IsDialString(t.p[0])) return Refused();
    return Sent(RZ_Script_RequestSendDTMF(t.p[0]));
}

bool AddPBEntry() {
    ScriptLibArgs args(2);
    Texts t;
    if (!(t.p[0] = ToText(args[0], true)) || !(t.p[1] = ToText(args[1], true)) ||
        !RZ_Script_IsDigitString(t.p[0]))
        return Refused();
    return Sent(RZ_Script_RequestAddPBEntry(t.p[0], t.p[1]));
}

bool LocationInfo() {
    ScriptLibArgs args(3);
    Texts t;
    for (int i = 0; i < 3; ++i)
        if (!(t.p[i] = ToText(args[i], true))) return Refused();
    return Sent(RZ_Script_RequestVendor(t.p[0], t.p[1], t.p[2]));
}

constexpr ScriptLibEntry kWmlBrowser[] = {
    {1, GetVar, 1},     {2, SetVar, 1},         {1, Go, 1},      {0, Prev, 1},
    {0, NewContext, 1}, {0, GetCurrentCard, 0}, {0, Refresh, 1},
};
constexpr ScriptLibEntry kDialogs[] = {{2, Prompt, 1}, {3, Confirm, 1}, {1, Alert, 1}};
constexpr ScriptLibEntry kCrypto[] = {{4, SignText, 1}};
constexpr ScriptLibEntry kWtaPublic[] = {{1, MakeCall, 1}, {1, SendDTMF, 1}, {2, AddPBEntry, 1}};
constexpr ScriptLibEntry kVendor[] = {{3, LocationInfo, 1}};

constexpr ScriptLibTable kWmlBrowserTable = {kWmlBrowser, sizeof(kWmlBrowser) / sizeof(kWmlBrowser[0])};
constexpr ScriptLibTable kDialogsTable = {kDialogs, sizeof(kDialogs) / sizeof(kDialogs[0])};
constexpr ScriptLibTable kCryptoTable = {kCrypto, sizeof(kCrypto) / sizeof(kCrypto[0])};
constexpr ScriptLibTable kWtaPublicTable = {kWtaPublic, sizeof(kWtaPublic) / sizeof(kWtaPublic[0])};
constexpr ScriptLibTable kVendorTable = {kVendor, sizeof(kVendor) / sizeof(kVendor[0])};

}  // namespace

void RZ_ScriptLib_InstallWmlBrowser() { RZ_ScriptLib_SetTable(SCR_LIB_WMLBROWSER, &kWmlBrowserTable); }
void RZ_ScriptLib_InstallDialogs() { RZ_ScriptLib_SetTable(SCR_LIB_DIALOGS, &kDialogsTable); }
void RZ_ScriptLib_InstallCrypto() { RZ_ScriptLib_SetTable(SCR_LIB_CRYPTO, &kCryptoTable); }
void RZ_ScriptLib_InstallWtaPublic() { RZ_ScriptLib_SetTable(SCR_LIB_WTAPUBLIC, &kWtaPublicTable); }
void RZ_ScriptLib_InstallVendor() { RZ_ScriptLib_SetTable(SCR_LIB_VENDOR, &kVendorTable); }
