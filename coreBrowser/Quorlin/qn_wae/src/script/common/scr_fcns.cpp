// The function pool and the extern names of the current unit, the code-byte
// accessor of the instruction fetch, the argument list of a script URL and
// the name tests of extern function names.
#include "scr_fcns.h"

#include "rzx_mem_ujx.h"
#include "rzx_string.h"
#include "scr_context.h"
#include "scr_str.h"
#include "scr_val.h"

namespace {

ScriptFuncPool* Pool() {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    return ctx ? ctx->fp : nullptr;
}

void FreeFunc(ScriptFunc* func) {
    if (!func) return;
    RZ_Mem_Free(func->code);
    RZ_Mem_Free(func);
}

bool IsSpace(RZ_Ucs2 c) { return (c >= 9 && c <= 13) || c == 32; }

const RZ_Ucs2* SkipSpace(const RZ_Ucs2* p) {
    while (IsSpace(*p)) ++p;
    return p;
}

// True when the text at p begins with the 8-bit word.
bool StartsWith(const RZ_Ucs2* p, const char* word) {
    for (; *word; ++word, ++p)
        if (*p != static_cast<RZ_Ucs2>(static_cast<unsigned char>(*word))) return false;
    return true;
}

RZ_Uint32 Length(const char* word) {
    RZ_Uint32 n = 0;
    while (word[n]) ++n;
    return n;
}

// A number argument: the text up to the next comma or closing parenthesis,
// an integer literal when it is one as a whole, else a float literal.
bool ReadNumber(const RZ_Ucs2** pos, ScriptVar* out) {
    const RZ_Ucs2* start = *pos;
    const RZ_Ucs2* end = start;
    while (*end && *end != ',' && *end != ')') ++end;
    if (!*end || end == start) return false;
    const RZ_Uint32 n = static_cast<RZ_Uint32>(end - start);
    if (n > SCRIPT_STR_MAX_LENGTH) return false;
    ScriptStr* text = str_new(n, start);
    if (!text) return false;
    bool whole = false;
    RZ_Int32 i = 0;
    float f = 0.0f;
    bool ok = false;
    if (RZ_Script_ParseInt(text, &i, &whole) && whole) {
        *out = RZ_Script_Val_Int(i);
        ok = true;
    } else if (RZ_Script_ParseFloat(text, &f, &whole) && whole) {
        *out = RZ_Script_Val_Float(f);
        ok = true;
    }
    str_free(text);
    if (ok) *pos = end;
    return ok;
}

// One argument at *pos (white space already skipped); *pos is advanced past it.
bool ReadArgument(const RZ_Ucs2** pos, ScriptVar* out) {
    const RZ_Ucs2* p = *pos;
    if (StartsWith(p, "invalid")) {
        *out = RZ_Script_Val_Invalid();
        *pos = p + Length("invalid");
        return true;
    }
    if (StartsWith(p, "true")) {
        *out = RZ_Script_Val_Bool(true);
        *pos = p + Length("true");
        return true;
    }
    if (StartsWith(p, "false")) {
        *out = RZ_Script_Val_Bool(false);
        *pos = p + Length("false");
        return true;
    }
    if (*p == '\'' || *p == '"') {
        RZ_Ucs2* text = RZ_Script_ReadStringLiteral(&p);
        if (!text) return false;
        // A script string holds at most 65535 code units: a longer literal
        // is malformed.
        const RZ_Uint32 n = RZ_Str_StrlenWide(text);
        ScriptStr* s = n <= SCRIPT_STR_MAX_LENGTH ? str_new(n, text) : nullptr;
        RZ_Str_Delete(text);
        if (!s) return false;
        *out = RZ_Script_Val_TakeString(&s);
        *pos = p;
        return true;
    }
    return ReadNumber(pos, out);
}

}  // namespace

bool RZ_Script_FuncPool_Create(RZ_Int32 capacity) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    if (capacity <= 0) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return false;
    }
    auto* pool = static_cast<ScriptFuncPool*>(RZ_Mem_Malloc(sizeof(ScriptFuncPool)));
    auto* funcs = static_cast<ScriptFunc**>(RZ_Mem_Malloc(sizeof(ScriptFunc*) * static_cast<std::size_t>(capacity)));
    if (!pool || !funcs) {
        RZ_Mem_Free(pool);
        RZ_Mem_Free(funcs);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    RZ_Mem_Memset(funcs, 0, sizeof(ScriptFunc*) * static_cast<std::size_t>(capacity));
    pool->funcs = funcs;
    pool->capacity = capacity;
    pool->size = 0;
    RZ_Script_FuncPool_Delete(ctx->fp);
    ctx->fp = pool;
    return true;
}

RZ_Int32 RZ_Script_FuncPool_Add(ScriptFunc* func) {
    ScriptFuncPool* pool = Pool();
    if (!pool || !func || pool->size >= pool->capacity) {
        // Nowhere to keep it: the record goes.
        FreeFunc(func);
        return pool ? pool->size : 0;
    }
    pool->funcs[pool->size++] = func;
    return pool->size;
}

bool RZ_Script_FuncNames_Create(RZ_Int32 capacity) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    if (capacity <= 0) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return false;
    }
    auto* table = static_cast<ScriptFuncNames*>(RZ_Mem_Malloc(sizeof(ScriptFuncNames)));
    auto* entries =
        static_cast<ScriptFuncName*>(RZ_Mem_Malloc(sizeof(ScriptFuncName) * static_cast<std::size_t>(capacity)));
    if (!table || !entries) {
        RZ_Mem_Free(table);
        RZ_Mem_Free(entries);
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return false;
    }
    RZ_Mem_Memset(entries, 0, sizeof(ScriptFuncName) * static_cast<std::size_t>(capacity));
    table->entries = entries;
    table->capacity = capacity;
    table->size = 0;
    RZ_Script_FuncNames_Delete(ctx->fnames);
    ctx->fnames = table;
    return true;
}

RZ_Int32 RZ_Script_FuncNames_Add(RZ_Uint8 index, RZ_Ucs2* name) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    ScriptFuncNames* table = ctx ? ctx->fnames : nullptr;
    if (!table || !name || table->size >= table->capacity) {
        RZ_Mem_Free(name);
        return table ? table->size : 0;
    }
    table->entries[table->size].index = index;
    table->entries[table->size].name = name;
    return ++table->size;
}

ScriptFunc* RZ_Script_FuncPool_Get(RZ_Int32 index) {
    ScriptFuncPool* pool = Pool();
    if (!pool || index < 0 || index >= pool->size) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return nullptr;
    }
    return pool->funcs[index];
}

RZ_Uint8 RZ_Script_Func_GetArgs(const ScriptFunc* func) {
    if (!func) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return 0;
    }
    return func->args;
}

RZ_Uint8 RZ_Script_Func_GetLocals(const ScriptFunc* func) {
    if (!func) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return 0;
    }
    return func->locals;
}

RZ_Uint16 RZ_Script_Func_GetCodeSize(const ScriptFunc* func) {
    if (!func) {
        RZ_Script_SetError(SCR_ERR_ARGUMENT);
        return 0;
    }
    return func->codeSize;
}

bool RZ_Script_Func_GetCodeByte(RZ_Uint8 index, RZ_Uint16 position, RZ_Uint8* out) {
    ScriptFuncPool* pool = Pool();
    if (out && pool && index < pool->size) {
        const ScriptFunc* func = pool->funcs[index];
        if (func && position < func->codeSize) {
            *out = func->code[position];
            return true;
        }
    }
    RZ_Script_SetError(SCR_ERR_ARGUMENT);
    return false;
}

bool RZ_Script_FuncNames_Find(const ScriptFuncNames* table, const RZ_Ucs2* name, RZ_Uint8* index) {
    if (!table || !name) return false;
    for (RZ_Int32 i = 0; i < table->size; ++i) {
        const ScriptFuncName& entry = table->entries[i];
        if (entry.name && RZ_Str_Strcmp(entry.name, name) == 0) {
            if (index) *index = static_cast<RZ_Uint8>(entry.index);
            return true;
        }
    }
    return false;
}

bool RZ_Script_FuncPool_IsValidIndex(RZ_Int32 index) {
    ScriptFuncPool* pool = Pool();
    return pool && index >= 0 && index < pool->size;
}

void RZ_Script_FuncPool_Delete(ScriptFuncPool* pool) {
    if (!pool) return;
    for (RZ_Int32 i = 0; i < pool->size; ++i) FreeFunc(pool->funcs[i]);
    RZ_Mem_Free(pool->funcs);
    RZ_Mem_Free(pool);
}

void RZ_Script_FuncNames_Delete(ScriptFuncNames* table) {
    if (!table) return;
    for (RZ_Int32 i = 0; i < table->size; ++i) RZ_Mem_Free(table->entries[i].name);
    RZ_Mem_Free(table->entries);
    RZ_Mem_Free(table);
}

void RZ_Script_PushCopy(const ScriptVar& v) {
    ScriptVar copy = RZ_Script_Val_Copy(v);
    RZ_Script_EvalStack_Push(&copy);
    // A full stack leaves the copy with us.
    RZ_Script_Val_Free(&copy);
}

bool RZ_Script_ParseArgList(const RZ_Ucs2** pos, RZ_Uint8 expected) {
    if (!pos || !*pos) return false;
    const RZ_Ucs2* p = *pos;
    if (*p != '(') return false;
    ++p;
    if (*p == ')') {
        *pos = p + 1;
        return expected == 0;
    }
    for (RZ_Int32 k = 0; k < expected && *p; ++k) {
        p = SkipSpace(p);
        ScriptVar value = RZ_Script_Val_None();
        if (!ReadArgument(&p, &value)) return false;
        const bool stored = RZ_Script_Frame_SetVar(k, value);
        RZ_Script_Val_Free(&value);
        if (!stored) return false;
        p = SkipSpace(p);
        if (*p != ',') {
            if (*p != ')' || k + 1 != expected) return false;
            *pos = p + 1;
            return true;
        }
        ++p;
    }
    // The text ended, or more arguments follow than the function takes.
    return false;
}

bool RZ_Script_IsLetter(RZ_Ucs2 c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool RZ_Script_IsDigit(RZ_Ucs2 c) { return c >= '0' && c <= '9'; }

bool RZ_Script_IsReservedWord(const RZ_Ucs2* name) {
    static const char* const kWords[] = {
        "access", "agent",  "break",  "continue", "div",      "div=",    "domain",  "else",    "equiv",
        "extern", "for",    "function", "header", "http",     "if",      "isvalid", "meta",    "name",
        "path",   "public", "return", "typeof",   "use",      "user",    "var",     "while",   "url",
        "delete", "in",     "lib",    "new",      "null",     "this",    "void",    "with",    "case",
        "catch",  "class",  "const",  "debugger", "default",  "do",      "enum",    "export",  "extends",
        "finally", "import", "private", "sizeof",  "struct",   "super",   "switch",  "throw",   "try"};
    if (!name) return false;
    for (const char* word : kWords)
        if (RZ_Str_StrcmpConst(name, word) == 0) return true;
    return false;
}
