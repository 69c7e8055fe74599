/*
 * Keeps the function table of the unit being compiled, writes the function pool, and holds the
 * library tables shared by the whole process. A function gets its index from its definition or
 * from a call, whichever comes first, and keeps it, so calls generated earlier stay right. Code
 * blocks hang on the function symbols until writeFuncPool copies and frees them; freeFunctionCode
 * releases what is left when that did not happen. The library tables live outside the compile
 * context and must be created before libAdd can fill them.
 */
#include "wmls_funcpool.h"

#include <cstring>

namespace tessaly {

// A unit names its functions with one byte: at most 255 of them.
constexpr int kMaxFunctions = 255;

// A new name is inserted; a name known only from calls is turned into a definition in place, with
// its index unchanged; a name already defined, local or extern, is a duplicate. Afterwards the
// function is the current one, with parameter and local counts back at zero.
bool defineFunction(CompileContext* ctx, const Tok& name, bool isExtern) {
    SymTable* t = &ctx->funcs;
    Symbol* s = symLookup(t, name.text, static_cast<size_t>(name.len), 0);
    if (s && s->kind != kFuncCalled) return fail(ctx, WMLS_ERR_DUPLICATE_FUNC);
    if (!s) {
        // Names that were only called count as well, since they hold an index too.
        if (t->count >= kMaxFunctions) return fail(ctx, WMLS_ERR_MEMORY);
        s = symInsert(t, name.text, static_cast<size_t>(name.len), 0, true);
        if (!s) return fail(ctx, WMLS_ERR_MEMORY);
    }
    s->kind = isExtern ? kFuncExtern : kFuncLocal;
    s->argCount = 0;
    s->localCount = 0;
    ctx->curFunc = s;
    ctx->curParams = 0;
    ctx->curLocals = 0;
    return true;
}

// Serves calls to functions defined earlier, later or not at all. An unknown name is entered as
// kFuncCalled, and it keeps that kind unless defineFunction meets it later.
bool callFunction(CompileContext* ctx, const Tok& name, int line, int* index) {
    SymTable* t = &ctx->funcs;
    Symbol* s = symLookup(t, name.text, static_cast<size_t>(name.len), 0);
    if (!s) {
        if (t->count >= kMaxFunctions) return fail(ctx, WMLS_ERR_MEMORY);
        s = symInsert(t, name.text, static_cast<size_t>(name.len), 0, true);
        if (!s) return fail(ctx, WMLS_ERR_MEMORY);
        s->kind = kFuncCalled;
        // Set by the first call only; later calls find the symbol and leave its line alone.
        s->line = line;
        s->word = static_cast<uint16_t>(line);
    }
    *index = s->index;
    return true;
}

uint32_t externNameLength(const Symbol* f) { return f->nameLen > 255 ? 255 : f->nameLen; }

// The layout is the function count, the extern count, then index, length and name for each extern,
// then argument count, local count, code length and code for each function. The buffer calls are
// not tested one by one; bufValid reports a failure at the end.
bool writeFuncPool(CompileContext* ctx) {
    bool ok = true;
    Symbol** all = symEnumerate(&ctx->funcs, &ok);
    if (!ok) return fail(ctx, WMLS_ERR_MEMORY);
    const int count = ctx->funcs.count;
    ByteBuffer* b = &ctx->funcPool;
    if (!bufInit(b, 1000, 500)) {
        memFree(all);
        return fail(ctx, WMLS_ERR_MEMORY);
    }
    bufPut8(b, static_cast<unsigned>(count));
    int externs = 0;
    for (int i = 0; i < count; ++i) externs += all[i]->kind == kFuncExtern;
    bufPut8(b, static_cast<unsigned>(externs));
    for (int i = 0; i < count; ++i) {
        Symbol* f = all[i];
        if (f->kind != kFuncExtern) continue;
        const uint32_t len = externNameLength(f);
        // A cut name is only a warning, so the unit is still produced.
        if (len < f->nameLen) ctx->warning = WMLS_WARN_NAME_CUT;
        // The position in the array is written as the function's index, so the array order must
        // match the indices that callFunction handed out.
        bufPut8(b, static_cast<unsigned>(i));
        bufPut8(b, len);
        bufPutBytes(b, f->name, static_cast<int>(len));
    }
    // This loop does not stop when the buffer has failed, because it also frees the code of every
    // function.
    for (int i = 0; i < count; ++i) {
        Symbol* f = all[i];
        bufPut8(b, f->argCount);
        bufPut8(b, f->localCount);
        bufPutMb(b, static_cast<uint32_t>(f->codeLen));
        bufPutBytes(b, f->code, f->codeLen);
        memFree(f->code);
        // Cleared so that a later freeFunctionCode does not free the same block again.
        f->code = nullptr;
        f->codeLen = 0;
    }
    memFree(all);
    bufShrink(b);
    if (!bufValid(b)) return fail(ctx, WMLS_ERR_MEMORY);
    return true;
}

// Must get by without memory, since it may run after an allocation has failed: if the symbol array
// cannot be had, the hash buckets are walked directly.
void freeFunctionCode(CompileContext* ctx) {
    bool ok = true;
    Symbol** all = symEnumerate(&ctx->funcs, &ok);
    if (all) {
        for (int i = 0; i < ctx->funcs.count; ++i) {
            memFree(all[i]->code);
            all[i]->code = nullptr;
        }
        memFree(all);
        return;
    }
    // Without memory for the array, walk the buckets instead.
    SymTable* t = &ctx->funcs;
    // A table without buckets has no symbols to visit.
    if (!t->buckets) return;
    for (uint16_t k = 0; k < t->bucketCount; ++k) {
        for (Symbol* s = t->buckets[k]; s; s = s->next) {
            memFree(s->code);
            s->code = nullptr;
        }
    }
}

// ------------------------------------------------------- library tables

namespace {

// Both tables draw on the one arena, so they live and end together.
struct LibTables {
    Arena arena;
    SymTable libs;
    SymTable functions;
    bool exist = false;
};

LibTables g_lib;

// The two arrays run in parallel, and a function's position in them is its index within the
// library.
struct StdLibrary {
    const char* name;
    int id;
    const char* const* functions;
    const unsigned char* argCounts;
    int count;
};

// The order fixes the function indices: abs is 0, parseInt is 3. Inserting a name in the middle
// would renumber all that follow, and the argument counts below must be kept in step.
const char* const kLang[] = {"abs", "min", "max", "parseInt", "parseFloat", "isInt", "isFloat", "maxInt",
                             "minInt", "float", "exit", "abort", "random", "seed", "characterSet"};
const unsigned char kLangArgs[] = {1, 2, 2, 1, 1, 1, 1, 0, 0, 0, 1, 1, 1, 1, 0};
const char* const kFloat[] = {"int", "floor", "ceil", "pow", "round", "sqrt", "maxFloat", "minFloat"};
const unsigned char kFloatArgs[] = {1, 1, 1, 2, 1, 1, 0, 0};
const char* const kString[] = {"length", "isEmpty", "charAt", "subString", "find", "replace", "elements", "elementAt",
                               "removeAt", "replaceAt", "insertAt", "squeeze", "trim", "compare", "toString", "format"};
const unsigned char kStringArgs[] = {1, 1, 2, 3, 2, 3, 2, 3, 3, 4, 4, 1, 1, 2, 1, 2};
const char* const kUrl[] = {"isValid", "getScheme", "getHost", "getPort", "getPath", "getParameters", "getQuery",
                            "getFragment", "getBase", "getReferer", "resolve", "escapeString", "unescapeString",
                            "loadString"};
const unsigned char kUrlArgs[] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 2, 1, 1, 2};
const char* const kBrowser[] = {"getVar", "setVar", "go", "prev", "newContext", "getCurrentCard", "refresh"};
const unsigned char kBrowserArgs[] = {1, 2, 1, 0, 0, 0, 0};
const char* const kDialogs[] = {"prompt", "confirm", "alert"};
const unsigned char kDialogsArgs[] = {2, 3, 1};

// The last number must equal the length of both arrays; nothing checks it.
const StdLibrary kStandard[] = {
    {"Lang", 0, kLang, kLangArgs, 15},
    {"Float", 1, kFloat, kFloatArgs, 8},
    {"String", 2, kString, kStringArgs, 16},
    {"URL", 3, kUrl, kUrlArgs, 14},
    {"WMLBrowser", 4, kBrowser, kBrowserArgs, 7},
    {"Dialogs", 5, kDialogs, kDialogsArgs, 3},
};

}  // namespace

bool libTablesExist() { return g_lib.exist; }

// Calling it again while the tables exist changes nothing and succeeds. Any failure on the way
// tears everything down, so the tables are never left half filled.
int libTablesCreate() {
    if (g_lib.exist) return WMLS_OK;
    if (!arenaInit(&g_lib.arena, kArenaBlockSize)) return WMLS_ERR_MEMORY;
    if (!symInit(&g_lib.libs, 50, &g_lib.arena) || !symInit(&g_lib.functions, 500, &g_lib.arena)) {
        libTablesFree();
        return WMLS_ERR_MEMORY;
    }
    // Set before the loop because libAdd refuses to work while it is false.
    g_lib.exist = true;
    for (const StdLibrary& l : kStandard) {
        // Sixteen is just enough for String, the longest library; a longer one needs a larger
        // array.
        WMLS_LibFunction entries[16];
        for (int i = 0; i < l.count; ++i) {
            entries[i].name = l.functions[i];
            entries[i].functionIndex = static_cast<unsigned char>(i);
            entries[i].argumentCount = l.argCounts[i];
        }
        int rc = libAdd(l.name, l.id, l.count, entries);
        if (rc != WMLS_OK) {
            libTablesFree();
            return rc;
        }
    }
    return WMLS_OK;
}

void libTablesFree() {
    // The tables go before the arena they were built on. With the flag cleared, libTablesCreate
    // can start afresh.
    symFree(&g_lib.libs);
    symFree(&g_lib.functions);
    arenaFree(&g_lib.arena);
    g_lib.exist = false;
}

int libAdd(const char* name, int libraryId, int count, const WMLS_LibFunction* entries) {
    if (!name || !entries) return WMLS_ERR_ARGUMENT;
    if (!g_lib.exist) return WMLS_ERR_MEMORY;
    // Library names share key 0, while function names below are keyed by library id, so two
    // libraries may have functions of the same name.
    Symbol* lib = symInsert(&g_lib.libs, name, std::strlen(name), 0, true);
    if (!lib) return g_lib.libs.lastResult == kInsertDuplicate ? WMLS_ERR_DUPLICATE_LIB : WMLS_ERR_MEMORY;
    // Replaces the index given by the insert with the caller's id, which is what libLookup
    // returns.
    lib->index = static_cast<uint16_t>(libraryId);
    int result = WMLS_OK;
    for (int i = 0; i < count; ++i) {
        const WMLS_LibFunction& e = entries[i];
        if (!e.name) {
            // An entry without a name is skipped and remembered: the rest are still added, and the
            // error is returned at the end. A duplicate name or lack of memory instead returns at
            // once, and the entries added before it stay.
            result = WMLS_ERR_LIB_ENTRY;
            continue;
        }
        Symbol* f = symInsert(&g_lib.functions, e.name, std::strlen(e.name), static_cast<uint16_t>(libraryId), true);
        if (!f) return g_lib.functions.lastResult == kInsertDuplicate ? WMLS_ERR_LIB_ENTRY : WMLS_ERR_MEMORY;
        f->index = e.functionIndex;
        f->argCount = e.argumentCount;
    }
    return result;
}

int libLookup(const char* name, int len) {
    Symbol* s = symLookup(&g_lib.libs, name, static_cast<size_t>(len), 0);
    return s ? s->index : kUnknown;
}

int libFunctionLookup(int libraryId, const char* name, int len, int* argCount) {
    Symbol* s = symLookup(&g_lib.functions, name, static_cast<size_t>(len), libraryId);
    // The argument count is left unwritten here, so callers must test for kUnknown before they
    // read it.
    if (!s) return kUnknown;
    *argCount = s->argCount;
    return s->index;
}

}  // namespace tessaly
