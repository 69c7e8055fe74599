// The URL library (id 3): the parts of URLs, resolution, escaping and
// URL.loadString.
#include "rzx_string.h"
#include "rzx_url_utils.h"
#include "scr_api.h"
#include "scr_context.h"
#include "scr_lib.h"
#include "scr_lib_args.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

// A terminated text owned here.
struct Text {
    // The destructor deletes the pointer, so a Text is passed by address. A copy would delete the
    // same text twice.
    RZ_Ucs2* p = nullptr;
    ~Text() { RZ_Str_Delete(p); }
};

// A URL argument: the trimmed string conversion, which must parse.
bool ToUrl(const ScriptVar& v, Text* out) {
    if (v.type == VAL_TYPE_INVALID) return false;
    // The text is stored before it is parsed, so the caller's Text frees it even when the URL is
    // refused.
    out->p = RZ_Script_Val_ToTrimmedUcs2(v);
    return out->p && RZ_Url_ParseOnly(out->p);
}

// The result of a part getter: the part, the empty string for a part that is
// absent, error 9 without memory.
bool PushPart(RZ_Status_t status, RZ_Ucs2* part) {
    // Ownership is taken before the status is looked at, so the part is deleted on each path and
    // callers must not free it.
    Text text{part};
    // Running out of memory is the case that records an error and returns false. An invalid value
    // is still pushed so that the call leaves a result.
    if (status == RZ_STAT_OUT_OF_MEMORY) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        RZ_ScriptLib_PushInvalid();
        return false;
    }
    // A part that is absent can show up as a failure status or as success with a null part, and
    // both give the empty string. Other statuses fall through to invalid.
    if (status == RZ_STAT_FAILURE || (status == RZ_STAT_SUCCESS && !part))
        return RZ_ScriptLib_Push(RZ_Script_Val_EmptyString());
    if (status != RZ_STAT_SUCCESS) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushUcs2(part);
}

// One body serves the part functions, with the getter fixed at compile time. Getters with further
// parameters are first wrapped to this two-parameter shape, as GetPort and GetFragment do.
template <RZ_Status_t (*Getter)(const RZ_Ucs2*, RZ_Ucs2**)>
bool Part() {
    ScriptLibArgs args(1);
    Text url;
    if (!ToUrl(args[0], &url)) return RZ_ScriptLib_PushInvalid();
    RZ_Ucs2* part = nullptr;
    const RZ_Status_t status = Getter(url.p, &part);
    return PushPart(status, part);
}

RZ_Status_t GetPort(const RZ_Ucs2* url, RZ_Ucs2** out) {
    // The flag is required by the call but dropped here; the status and the text alone decide the
    // result.
    bool valid = false;
    return RZ_Url_GetPort(url, &valid, out);
}

RZ_Status_t GetFragment(const RZ_Ucs2* url, RZ_Ucs2** out) { return RZ_Url_GetFragment(url, out, 0); }

bool IsValid() {
    ScriptLibArgs args(1);
    if (args[0].type == VAL_TYPE_INVALID) return RZ_ScriptLib_PushInvalid();
    Text url;
    // ToUrl is not used here because it gives false both for a failed conversion and for a text
    // that does not parse. The first must push invalid, the second the boolean false.
    url.p = RZ_Script_Val_ToTrimmedUcs2(args[0]);
    if (!url.p) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Bool(RZ_Url_ParseOnly(url.p)));
}

bool GetScheme() { return Part<RZ_Url_GetSchemeString>(); }
bool GetHost() { return Part<RZ_Url_GetHost>(); }
bool GetPortFn() { return Part<GetPort>(); }
bool GetPath() { return Part<RZ_Url_GetPathNoParams>(); }
bool GetParameters() { return Part<RZ_Url_GetParameters>(); }
bool GetQuery() { return Part<RZ_Url_GetQuery>(); }
bool GetFragmentFn() { return Part<GetFragment>(); }

bool GetBase() {
    // This takes no script argument: the URL comes from the current script frame, and without one
    // the result is invalid.
    const RZ_Ucs2* unit = RZ_Script_Frame_GetUrl();
    if (!unit) return RZ_ScriptLib_PushInvalid();
    RZ_Ucs2* base = nullptr;
    const RZ_Status_t status = RZ_Url_GetStrippedUrl(unit, &base);
    return PushPart(status, base);
}

bool GetReferer() {
    const RZ_Ucs2* referer = RZ_Script_Frame_GetReferer();
    // A missing or empty referer is a normal case and gives the empty string, not invalid.
    if (!referer || !referer[0]) return RZ_ScriptLib_Push(RZ_Script_Val_EmptyString());
    Text relative{RZ_ScriptLib_SmallestRelative(RZ_Script_Frame_GetUrl(), referer)};
    if (!relative.p) {
        RZ_ScriptLib_PushInvalid();
        // Invalid has been pushed in either case. The call itself fails only when the recorded
        // error is lack of memory.
        return RZ_Script_GetError() != SCR_ERR_MEMORY;
    }
    return RZ_ScriptLib_PushUcs2(relative.p);
}

bool Resolve() {
    ScriptLibArgs args(2);
    // Both arguments are checked before either is converted, so one invalid argument decides the
    // result.
    if (args.AnyInvalid()) return RZ_ScriptLib_PushInvalid();
    Text base, embedded, resolved;
    base.p = RZ_Script_Val_ToTrimmedUcs2(args[0]);
    embedded.p = RZ_Script_Val_ToTrimmedUcs2(args[1]);
    if (!base.p || !embedded.p) return RZ_ScriptLib_PushInvalid();
    const RZ_Status_t status = RZ_Url_ResolveRelative(base.p, embedded.p, &resolved.p);
    // Lack of memory is handled apart from the other failures, as in PushPart: it records an error
    // and returns false, while a URL that cannot be resolved just gives invalid.
    if (status == RZ_STAT_OUT_OF_MEMORY) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        RZ_ScriptLib_PushInvalid();
        return false;
    }
    if (status != RZ_STAT_SUCCESS || !resolved.p) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushUcs2(resolved.p);
}

// The characters escapeString writes as %XX (besides the controls, the space
// and 0x7F).
bool IsUnsafe(RZ_Ucs2 c) {
    if (c <= 0x20 || c == 0x7F) return true;
    // The percent sign is in the set, so text that is already escaped is escaped again: "%20"
    // becomes "%2520". URL delimiters are in it too, so "a/b" becomes "a%2Fb".
    static const char kUnsafe[] = "\"#$%&+,/:;<=>?@[\\]^`{|}";
    for (const char* p = kUnsafe; *p; ++p)
        if (c == static_cast<RZ_Ucs2>(*p)) return true;
    return false;
}

int HexValue(RZ_Ucs2 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    // -1 lies outside the digit range 0 to 15, so callers can test for a sign.
    return -1;
}

// The trimmed string conversion of the one argument, or null (invalid is
// then pushed).
RZ_Ucs2* TrimmedArgument() {
    // A null return means that the result has already been pushed, so the caller must return
    // without pushing another.
    ScriptLibArgs args(1);
    if (args[0].type == VAL_TYPE_INVALID) {
        RZ_ScriptLib_PushInvalid();
        return nullptr;
    }
    RZ_Ucs2* text = RZ_Script_Val_ToTrimmedUcs2(args[0]);
    if (!text) RZ_ScriptLib_PushInvalid();
    return text;
}

bool EscapeString() {
    Text text{TrimmedArgument()};
    if (!text.p) return true;
    RZ_Uint32 length = 0;
    // The first pass measures the output: "a b" needs 1 + 3 + 1 = 5 characters. It also refuses
    // the whole text if it holds a character outside ASCII, before anything is allocated.
    for (const RZ_Ucs2* p = text.p; *p; ++p) {
        if (*p >= 0x80) return RZ_ScriptLib_PushInvalid();
        length += IsUnsafe(*p) ? 3 : 1;
    }
    if (length > SCRIPT_STR_MAX_LENGTH) return RZ_ScriptLib_PushInvalid();
    ScriptStr* out = str_new(length, nullptr);
    if (!out) return RZ_ScriptLib_PushString(nullptr);
    static const char kHex[] = "0123456789ABCDEF";
    RZ_Ucs2* at = str_chars(out);
    for (const RZ_Ucs2* p = text.p; *p; ++p) {
        // This test must match the one in the measuring pass, or the writes would not fit the
        // allocated length. The two hex digits are the high and low four bits: '/' is 0x2F and
        // gives "%2F".
        if (IsUnsafe(*p)) {
            *at++ = '%';
            *at++ = static_cast<RZ_Ucs2>(kHex[*p >> 4]);
            *at++ = static_cast<RZ_Ucs2>(kHex[*p & 15]);
        } else {
            *at++ = *p;
        }
    }
    return RZ_ScriptLib_PushString(out);
}

bool UnescapeString() {
    Text text{TrimmedArgument()};
    if (!text.p) return true;
    const RZ_Uint32 n = RZ_Str_StrlenWide(text.p);
    ScriptStr* out = str_new(n, nullptr);  // never longer than the text
    if (!out) return RZ_ScriptLib_PushString(nullptr);
    RZ_Ucs2* at = str_chars(out);
    for (RZ_Uint32 i = 0; i < n; ++i) {
        RZ_Ucs2 c = text.p[i];
        if (c == '%') {
            // A digit that is missing or not hexadecimal leaves low at -1, so the single test
            // below covers both positions. For "%4" at the end of the text, high is 4 and low is
            // -1.
            const int high = i + 1 < n ? HexValue(text.p[i + 1]) : -1;
            const int low = high >= 0 && i + 2 < n ? HexValue(text.p[i + 2]) : -1;
            if (low < 0) {
                str_free(out);
                return RZ_ScriptLib_PushInvalid();
            }
            // "%41" gives 4 * 16 + 1 = 65, the letter 'A'. The index moves over the two digits
            // here and over the percent sign in the loop step.
            c = static_cast<RZ_Ucs2>(high * 16 + low);
            i += 2;
        }
        // The ASCII limit holds for plain and decoded characters alike, so "%80" makes the whole
        // result invalid.
        if (c >= 0x80) {
            str_free(out);
            return RZ_ScriptLib_PushInvalid();
        }
        *at++ = c;
    }
    // The string was made as long as the escaped text, so its length is cut to what was written:
    // "a%20b" starts at 5 and ends at 3.
    out->length = static_cast<RZ_Uint16>(at - str_chars(out));
    return RZ_ScriptLib_PushString(out);
}

// A content type loadString accepts: text/..., without white space or comma.
bool IsTextType(const char* type) {
    static const char kText[] = "text/";
    // The prefix is compared without regard to case, so "TEXT/plain" passes. A type shorter than
    // the prefix fails at its terminating zero, which ends the loop before it reads further.
    for (int i = 0; kText[i]; ++i) {
        char c = type[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != kText[i]) return false;
    }
    // The scan covers the whole type, so a list such as "text/a,text/b" is refused. The cast
    // through unsigned char keeps bytes above 127 from turning into other values when widened.
    for (const char* p = type; *p; ++p)
        if (*p == ',' || RZ_ScriptLib_IsSpace(static_cast<RZ_Ucs2>(static_cast<unsigned char>(*p)))) return false;
    return true;
}

// Refused arguments: invalid, and the script goes on without suspending.
bool LoadStringRefused() {
    RZ_ScriptLib_PushInvalid();
    return false;
}

bool LoadString() {
    ScriptLibArgs args(2);
    // Each refusal goes through LoadStringRefused, because false is what tells the caller not to
    // suspend the script.
    if (args.AnyInvalid()) return LoadStringRefused();
    Text url;
    if (!ToUrl(args[0], &url)) return LoadStringRefused();
    ScriptStr* typeString = nullptr;
    if (!RZ_Script_Val_ToString(args[1], &typeString)) return LoadStringRefused();
    char* type = RZ_Script_StrToAscii(typeString);
    str_free(typeString);
    // A null type, from a failed conversion to ASCII, counts as not accepted.
    const bool accepted = type && IsTextType(type);
    // The load is started only for an accepted type. Once it has started, no value is pushed here.
    const bool started = accepted && RZ_Script_LoadString(url.p, type);
    RZ_Str_AsciiDelete(type);
    return started ? true : LoadStringRefused();
}

// The order identifies the functions, as entries have no number. LoadString alone has 1 in the
// last field; its return value tells whether a load has started.
constexpr ScriptLibEntry kUrl[] = {
    {1, IsValid, 0},        {1, GetScheme, 0}, {1, GetHost, 0},  {1, GetPortFn, 0},      {1, GetPath, 0},
    {1, GetParameters, 0},  {1, GetQuery, 0},  {1, GetFragmentFn, 0}, {0, GetBase, 0},  {0, GetReferer, 0},
    {2, Resolve, 0},        {1, EscapeString, 0}, {1, UnescapeString, 0}, {2, LoadString, 1},
};
constexpr ScriptLibTable kUrlTable = {kUrl, sizeof(kUrl) / sizeof(kUrl[0])};

}  // namespace

void RZ_ScriptLib_InstallUrl() { RZ_ScriptLib_SetTable(SCR_LIB_URL, &kUrlTable); }
