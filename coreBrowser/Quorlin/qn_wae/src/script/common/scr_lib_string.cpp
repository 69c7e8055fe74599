// The String library (id 2): script strings, their elements and the value
// formatter.
#include "rzx_string.h"
#include "scr_conv.h"
#include "scr_lib.h"
#include "scr_lib_args.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

// The string conversion of an argument, which hands its own string over
// (no copy of a long text): the caller's string, or null when it fails.
ScriptStr* ToStr(ScriptVar& v) {
    // A null result tells the caller to answer with invalid. A string that does come back belongs
    // to the caller, which must free it or park it in a Strs.
    ScriptStr* s = nullptr;
    // The type test comes first, so no conversion is tried on an invalid argument. The move works
    // on the argument itself, so each argument should be converted once.
    if (v.type == VAL_TYPE_INVALID || !RZ_Script_Val_MoveToString(&v, &s)) return nullptr;
    return s;
}

// The string arguments of one call, freed with it.
struct Strs {
    // The slots start as null because a call can stop after the first failed conversion, and the
    // destructor still walks all three. Three is enough for Replace, which takes the most strings.
    ScriptStr* s[3] = {nullptr, nullptr, nullptr};
    ~Strs() {
        for (ScriptStr* p : s) str_free(p);
    }
};

// A separator argument: the first character of its non-empty string form.
bool ToSeparator(ScriptVar& v, RZ_Ucs2* out) {
    ScriptStr* s = ToStr(v);
    // Only the first code unit counts: the argument ", " gives ',' as the separator. An empty
    // string is refused because it has no first unit to read.
    const bool ok = s && str_length(s) > 0;
    if (ok) *out = str_chars(s)[0];
    // The string is freed here on both outcomes, as the character has already been copied out.
    str_free(s);
    return ok;
}

bool Length() {
    ScriptLibArgs args(1);
    Strs a;
    // The conversion result goes into the slot before it is tested, so the destructor frees it on
    // each way out.
    if (!(a.s[0] = ToStr(args[0]))) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Int(str_length(a.s[0])));
}

bool IsEmpty() {
    ScriptLibArgs args(1);
    Strs a;
    if (!(a.s[0] = ToStr(args[0]))) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Bool(str_length(a.s[0]) == 0));
}

bool CharAt() {
    ScriptLibArgs args(2);
    Strs a;
    RZ_Int32 index = 0;
    if (!(a.s[0] = ToStr(args[0])) || !RZ_ScriptLib_ToIndex(args[1], &index)) return RZ_ScriptLib_PushInvalid();
    // An index out of range is not an error: for "abc", index 2 gives "c", while 3 or -1 gives the
    // empty string. The test also guards the array access below.
    if (index < 0 || index >= str_length(a.s[0])) return RZ_ScriptLib_Push(RZ_Script_Val_EmptyString());
    return RZ_ScriptLib_PushString(RZ_Script_CharToStr(str_chars(a.s[0])[index]));
}

bool SubString() {
    ScriptLibArgs args(3);
    Strs a;
    RZ_Int32 start = 0, length = 0;
    // Start and length are passed on as converted. This function makes no range check and leaves
    // the clipping rules to str_substring.
    if (!(a.s[0] = ToStr(args[0])) || !RZ_ScriptLib_ToIndex(args[1], &start) ||
        !RZ_ScriptLib_ToIndex(args[2], &length))
        return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(str_substring(a.s[0], start, length));
}

bool Find() {
    ScriptLibArgs args(2);
    Strs a;
    // An empty search string gives invalid, not a position. Its length is tested last because the
    // slot must be filled first.
    if (!(a.s[0] = ToStr(args[0])) || !(a.s[1] = ToStr(args[1])) || str_length(a.s[1]) == 0)
        return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Int(str_find(a.s[0], a.s[1], 0)));
}

bool Replace() {
    ScriptLibArgs args(3);
    Strs a;
    // Only the text to search for must be non-empty. An empty replacement is accepted, and so
    // deletes the matches.
    if (!(a.s[0] = ToStr(args[0])) || !(a.s[1] = ToStr(args[1])) || !(a.s[2] = ToStr(args[2])) ||
        str_length(a.s[1]) == 0)
        return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(str_replace(a.s[0], a.s[1], a.s[2]));
}

bool Elements() {
    ScriptLibArgs args(2);
    Strs a;
    RZ_Ucs2 separator = 0;
    if (!(a.s[0] = ToStr(args[0])) || !ToSeparator(args[1], &separator)) return RZ_ScriptLib_PushInvalid();
    // The count is the number of separators plus one: "a,b,,c" with ',' has three separators and
    // four elements, one of them empty. The empty string counts as one element by its own rule.
    const RZ_Int32 count = str_length(a.s[0]) == 0 ? 1 : str_count_char(a.s[0], separator) + 1;
    return RZ_ScriptLib_Push(RZ_Script_Val_Int(count));
}

bool ElementAt() {
    ScriptLibArgs args(3);
    Strs a;
    RZ_Int32 index = 0;
    RZ_Ucs2 separator = 0;
    // The conversions run left to right and stop at the first failure, so index and separator are
    // used only when all three arguments are good.
    if (!(a.s[0] = ToStr(args[0])) || !RZ_ScriptLib_ToIndex(args[1], &index) || !ToSeparator(args[2], &separator))
        return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(str_element_at(a.s[0], index, separator));
}

bool RemoveAt() {
    ScriptLibArgs args(3);
    Strs a;
    RZ_Int32 index = 0;
    RZ_Ucs2 separator = 0;
    if (!(a.s[0] = ToStr(args[0])) || !RZ_ScriptLib_ToIndex(args[1], &index) || !ToSeparator(args[2], &separator))
        return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(str_remove_at(a.s[0], index, separator));
}

// replaceAt and insertAt: (string, element, index, separator).
template <ScriptStr* (*Op)(const ScriptStr*, const ScriptStr*, RZ_Int32, RZ_Ucs2)>
bool ElementEdit() {
    // The operation is a template argument because the library table holds functions without
    // parameters. ReplaceAt and InsertAt each give it such a function, and the argument handling
    // stays in one place.
    ScriptLibArgs args(4);
    Strs a;
    RZ_Int32 index = 0;
    RZ_Ucs2 separator = 0;
    if (!(a.s[0] = ToStr(args[0])) || !(a.s[1] = ToStr(args[1])) || !RZ_ScriptLib_ToIndex(args[2], &index) ||
        !ToSeparator(args[3], &separator))
        return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(Op(a.s[0], a.s[1], index, separator));
}

bool ReplaceAt() { return ElementEdit<str_replace_at>(); }
bool InsertAt() { return ElementEdit<str_insert_at>(); }

bool Squeeze() {
    ScriptLibArgs args(1);
    Strs a;
    if (!(a.s[0] = ToStr(args[0]))) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(str_squeeze(a.s[0]));
}

bool Trim() {
    ScriptLibArgs args(1);
    Strs a;
    if (!(a.s[0] = ToStr(args[0]))) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_PushString(str_trim(a.s[0]));
}

bool Compare() {
    ScriptLibArgs args(2);
    Strs a;
    if (!(a.s[0] = ToStr(args[0])) || !(a.s[1] = ToStr(args[1]))) return RZ_ScriptLib_PushInvalid();
    return RZ_ScriptLib_Push(RZ_Script_Val_Int(str_compare(a.s[0], a.s[1])));
}

bool ToString() {
    ScriptLibArgs args(1);
    // An invalid argument becomes the text "invalid" here, where the functions that use ToStr
    // would push invalid.
    if (args[0].type == VAL_TYPE_INVALID) {
        static const RZ_Ucs2 kInvalid[] = {'i', 'n', 'v', 'a', 'l', 'i', 'd', 0};
        return RZ_ScriptLib_PushUcs2(kInvalid);
    }
    ScriptStr* s = nullptr;
    if (!RZ_Script_Val_MoveToString(&args[0], &s)) return RZ_ScriptLib_PushInvalid();
    // The string goes to the push and is not freed here, so it must not be put in a Strs as well.
    return RZ_ScriptLib_PushString(s);
}

bool Format() {
    ScriptLibArgs args(2);
    if (args[0].type == VAL_TYPE_INVALID) return RZ_ScriptLib_PushInvalid();
    // This terminated copy belongs to the function and must be deleted once the formatter has run,
    // whatever the outcome.
    RZ_Ucs2* format = RZ_Script_Val_ToUcs2(args[0]);
    if (!format) return RZ_ScriptLib_PushInvalid();
    bool ok = false;
    // The second argument is passed on without a type check, so the formatter decides what an
    // invalid value gives.
    ScriptStr* result = RZ_Script_FormatValue(format, args[1], &ok);
    RZ_Str_Delete(format);
    // A result can come back even though ok is false, so it is freed before invalid is pushed.
    if (!ok || !result) {
        str_free(result);
        return RZ_ScriptLib_PushInvalid();
    }
    return RZ_ScriptLib_PushString(result);
}

// Entries carry no number of their own, so their order identifies the functions and must not
// change. The first field equals the argument count that each function gives to ScriptLibArgs.
constexpr ScriptLibEntry kString[] = {
    {1, Length, 0},    {1, IsEmpty, 0},   {2, CharAt, 0},  {3, SubString, 0}, {2, Find, 0},     {3, Replace, 0},
    {2, Elements, 0},  {3, ElementAt, 0}, {3, RemoveAt, 0}, {4, ReplaceAt, 0}, {4, InsertAt, 0}, {1, Squeeze, 0},
    {1, Trim, 0},      {2, Compare, 0},   {1, ToString, 0}, {2, Format, 0},
};
constexpr ScriptLibTable kStringTable = {kString, sizeof(kString) / sizeof(kString[0])};

}  // namespace

void RZ_ScriptLib_InstallString() { RZ_ScriptLib_SetTable(SCR_LIB_STRING, &kStringTable); }
