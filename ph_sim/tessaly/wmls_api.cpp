// The five exports and the library's life cycle.
#include <atomic>
#include <cstring>
#include <new>

#include "Pemba.h"
#include "Tessaly.h"
#include "wmls_codegen.h"
#include "wmls_const.h"
#include "wmls_context.h"
#include "wmls_funcpool.h"
#include "wmls_pragmas.h"
#include "wmls_testing.h"

namespace tessaly {

namespace testing {
// Carries a compilation from the C interface to the finished unit and guards the library's shared
// tables while it runs. WMLS_Startup creates the tables; WMLS_Encode counts itself as running
// under the mutex, compiles without holding it, and uncounts itself at the end. WMLS_Shutdown
// first refuses new compilations, then waits for the count to reach zero before it frees the
// tables. Each compilation keeps its own state in a CompileContext, so several can run at once.
// The two hooks let a test step in at fixed points, and both are called with the mutex released.
std::atomic<void (*)()> encodeCountedHook{nullptr};
std::atomic<void (*)()> shutdownWaitHook{nullptr};
}  // namespace testing

// Only the first error is kept, so a follow-up failure cannot hide its cause. The result is false
// in each case, which lets callers report and leave with `return fail(...)`.
bool fail(CompileContext* ctx, int code, int line) {
    if (ctx->error == 0) {
        ctx->error = code;
        ctx->errorLine = line;
    }
    return false;
}

// Version byte, size field and pools. For 200 pool bytes the size field needs two bytes of seven
// bits each, so the unit takes 1 + 2 + 200 = 203.
uint32_t unitBytes(uint32_t poolBytes) {
    return 1 + static_cast<uint32_t>(mbLength(poolBytes)) + poolBytes;
}

// Tells whether the unit would still fit with `pendingCode` more bytes of function code, and
// records a memory error when it would not.
bool unitRoom(CompileContext* ctx, uint32_t pendingCode) {
    // Pool headers: constant count and character set; pragma count;
    // function count and extern count.
    const uint64_t pools = uint64_t(mbLength(static_cast<uint32_t>(ctx->consts.count))) + 1 + ctx->constBytes +
                           mbLength(static_cast<uint32_t>(ctx->pragmaCount)) + ctx->pragmaBytes + 2 +
                           ctx->funcBytes + pendingCode;
    // The sum is 64 bits wide so that it cannot wrap, and the first comparison proves that it fits
    // the 32-bit cast in the second.
    if (pools < kBufferLimit && unitBytes(static_cast<uint32_t>(pools)) <= static_cast<uint32_t>(kBufferLimit))
        return true;
    return fail(ctx, WMLS_ERR_MEMORY);
}

namespace {

// The mutex is created by the first WMLS_Startup and kept for the life of
// the process, so that a compilation entering while a shutdown runs always
// finds it; the started flag and the running count are read and changed
// only while it is held.
PembaHandle g_mutex = nullptr;
// Set after the mutex exists, with release order, so a thread that reads true with acquire order
// also sees the finished handle.
std::atomic<bool> g_mutexReady{false};
bool g_started = false;
int g_running = 0;
// Stays true across shutdowns: the character classes are built once per process, unlike the
// library tables.
bool g_classesBuilt = false;

// Holds the mutex for a scope, so the early returns in the exports release it too.
struct MutexHold {
    MutexHold() { PembaMutexLock(&g_mutex); }
    ~MutexHold() { PembaMutexUnlock(&g_mutex); }
    MutexHold(const MutexHold&) = delete;
    MutexHold& operator=(const MutexHold&) = delete;
};

// Deletes the mutex when static objects are destroyed, and only if some startup created it.
struct MutexOwner {
    ~MutexOwner() {
        if (g_mutexReady.load(std::memory_order_acquire)) PembaMutexDelete(&g_mutex);
    }
} g_mutexOwner;

// Makes a private, zero-terminated copy of the source and sets up the arenas and symbol tables. On
// false some parts may already exist; compile runs its normal cleanup over them.
bool setupContext(CompileContext* ctx, int length, const char* source) {
    // Widened before the addition, because an int length at its maximum would overflow.
    ctx->lex.src = static_cast<char*>(memAlloc(static_cast<size_t>(length) + 1));
    if (!ctx->lex.src) return false;
    if (length > 0) std::memcpy(ctx->lex.src, source, static_cast<size_t>(length));
    ctx->lex.src[length] = 0;
    ctx->lex.length = length;
    return arenaInit(&ctx->unitArena, kArenaBlockSize) && arenaInit(&ctx->funcArena, kArenaBlockSize) &&
           symInit(&ctx->consts, 100, &ctx->unitArena) && symInit(&ctx->vars, 100, &ctx->funcArena) &&
           symInit(&ctx->funcs, 100, &ctx->unitArena);
}

// Joins the three pools behind the version byte and the size. The outputs are set only on success,
// so on failure the caller's unit pointer stays null.
bool assemble(CompileContext* ctx, unsigned char** unit, int* unitLength) {
    if (!writeConstPool(ctx) || !writePragmaPool(ctx) || !writeFuncPool(ctx)) return false;
    // Counts the pools alone, without the version byte and the size field, as parseUnit expects.
    const int codeSize = ctx->constPool.used + ctx->pragmaPool.used + ctx->funcPool.used;
    ByteBuffer u;
    if (!bufInit(&u, static_cast<int>(unitBytes(static_cast<uint32_t>(codeSize))) + 10, 50))
        return fail(ctx, WMLS_ERR_MEMORY);
    bufPut8(&u, 0x01);
    bufPutMb(&u, static_cast<uint32_t>(codeSize));
    bufPutBytes(&u, ctx->constPool.data, ctx->constPool.used);
    bufPutBytes(&u, ctx->pragmaPool.data, ctx->pragmaPool.used);
    bufPutBytes(&u, ctx->funcPool.data, ctx->funcPool.used);
    bufShrink(&u);
    // The writes above are not checked one by one; this single test decides whether the buffer is
    // usable.
    if (!bufValid(&u)) {
        bufFree(&u);
        return fail(ctx, WMLS_ERR_MEMORY);
    }
    *unit = bufRelease(&u, unitLength);
    return true;
}

// dst needs 33 bytes: a 40-character token is cut to its first 32, and dst[32] gets the
// terminator. A null src or a negative length gives an empty string.
void copyName(char* dst, const char* src, int len) {
    if (!dst) return;
    if (!src || len < 0) len = 0;
    if (len > 32) len = 32;
    if (len) std::memcpy(dst, src, static_cast<size_t>(len));
    dst[len] = 0;
}

// Runs one compilation from start to end. Each stage runs only while no error is recorded, and
// success and failure then share one cleanup.
int compile(int sourceLength, const char* source, int* outUnitLength, unsigned char** outUnit,
            int* outMetaNameCount, char** outMetaNames, int* outHttpEquivCount, char** outHttpEquivs,
            int* outErrorLine, int* outErrorColumn, char* nameBuffer) {
    void* mem = memAlloc(sizeof(CompileContext));
    if (!mem) return WMLS_ERR_MEMORY;
    auto* ctx = new (mem) CompileContext();
    ctx->nameBuffer = nameBuffer;
    if (nameBuffer) nameBuffer[0] = 0;

    unsigned char* unit = nullptr;
    int unitLength = 0;
    if (!setupContext(ctx, sourceLength, source)) {
        fail(ctx, WMLS_ERR_MEMORY, 0);
    } else {
        parseUnit(ctx);
        if (ctx->error == 0) finalChecks(ctx);
        if (ctx->error == 0) assemble(ctx, &unit, &unitLength);
    }

    const bool failed = ctx->error != 0;
    if (outErrorLine) *outErrorLine = failed ? ctx->errorLine : 0;
    if (outErrorColumn) *outErrorColumn = failed ? ctx->lex.tokenColumn : 0;
    // When errorNamed is set, nameBuffer is left as it is; otherwise it gets the lexer's current
    // token. This must happen before the source copy is freed below.
    if (failed && !ctx->errorNamed) copyName(nameBuffer, ctx->lex.text, ctx->lex.textLen);

    // The counts are read before releaseMetaList takes the entries out of the lists.
    const int metaCount = ctx->metaNames.count, equivCount = ctx->httpEquivs.count;
    char* meta = releaseMetaList(&ctx->metaNames);
    char* equiv = releaseMetaList(&ctx->httpEquivs);
    // Handed over even when the compilation failed, so the caller frees the lists in both cases. A
    // list without its count could not be walked, so unless both pointers are given it is freed
    // here.
    if (outMetaNames && outMetaNameCount) {
        *outMetaNames = meta;
        *outMetaNameCount = metaCount;
    } else {
        memFree(meta);
    }
    if (outHttpEquivs && outHttpEquivCount) {
        *outHttpEquivs = equiv;
        *outHttpEquivCount = equivCount;
    } else {
        memFree(equiv);
    }

    if (failed) {
        freeFunctionCode(ctx);
        memFree(unit);
    } else {
        *outUnit = unit;
        *outUnitLength = unitLength;
    }
    // Taken out now because the context is destroyed before the return. A warning is returned
    // together with a valid unit.
    const int result = failed ? ctx->error : ctx->warning;

    bufFree(&ctx->constPool);
    bufFree(&ctx->pragmaPool);
    bufFree(&ctx->funcPool);
    freeMetaList(&ctx->metaNames);
    freeMetaList(&ctx->httpEquivs);
    // The symbol tables go before the arenas they were set up on.
    symFree(&ctx->consts);
    symFree(&ctx->vars);
    symFree(&ctx->funcs);
    arenaFree(&ctx->funcArena);
    arenaFree(&ctx->unitArena);
    memFree(ctx->lex.src);
    // The context was built with placement new in memory from memAlloc, so its destructor is
    // called by hand and the memory freed separately.
    ctx->~CompileContext();
    memFree(mem);
    return result;
}

}  // namespace

}  // namespace tessaly

using namespace tessaly;

extern "C" {

TESSALY_API int WMLS_Startup(void) {
    if (!g_mutexReady.load(std::memory_order_acquire)) {
        if (PembaMutexCreate(&g_mutex) != PEMBA_OK) return WMLS_ERR_MEMORY;
        g_mutexReady.store(true, std::memory_order_release);
    }
    MutexHold hold;
    // Startups are not counted: a repeated call changes nothing, and a single WMLS_Shutdown ends
    // the library for all users.
    if (g_started) return WMLS_OK;
    if (!g_classesBuilt) {
        buildCharClasses();
        g_classesBuilt = true;
    }
    int rc = libTablesCreate();
    if (rc != WMLS_OK) {
        // Removes what was built before the failure; g_started stays false, so a later call can
        // try again.
        libTablesFree();
        return rc;
    }
    g_started = true;
    return WMLS_OK;
}

TESSALY_API int WMLS_Encode(int sourceLength, const char* source, int* outUnitLength, unsigned char** outUnit,
                            int* outMetaNameCount, char** outMetaNames, int* outHttpEquivCount,
                            char** outHttpEquivs, int* outErrorLine, int* outErrorColumn, char* nameBuffer) {
    if (!g_mutexReady.load(std::memory_order_acquire)) return WMLS_ERR_NOT_STARTED;
    {
        MutexHold hold;
        if (!g_started) return WMLS_ERR_NOT_STARTED;
        if (!source || sourceLength < 0 || !outUnit || !outUnitLength) return WMLS_ERR_ARGUMENT;
        // Counted in the same hold that checks g_started, so a shutdown either sees this
        // compilation in the count or has already turned it away.
        ++g_running;
    }
    if (auto hook = testing::encodeCountedHook.load()) hook();

    *outUnit = nullptr;
    if (outMetaNames) *outMetaNames = nullptr;
    if (outHttpEquivs) *outHttpEquivs = nullptr;
    if (outMetaNameCount) *outMetaNameCount = 0;
    if (outHttpEquivCount) *outHttpEquivCount = 0;

    int rc = compile(sourceLength, source, outUnitLength, outUnit, outMetaNameCount, outMetaNames,
                     outHttpEquivCount, outHttpEquivs, outErrorLine, outErrorColumn, nameBuffer);

    MutexHold hold;
    // Comes after compile has finished, since a shutdown that reads zero goes on to free the
    // library tables.
    --g_running;
    return rc;
}

// Each argument may be null. The caller's pointers are reset to null, so they do not keep pointing
// at freed memory.
TESSALY_API void WMLS_FreeBuffers(unsigned char** unit, char** metaNames, char** httpEquivs) {
    if (unit) {
        memFree(*unit);
        *unit = nullptr;
    }
    if (metaNames) {
        memFree(*metaNames);
        *metaNames = nullptr;
    }
    if (httpEquivs) {
        memFree(*httpEquivs);
        *httpEquivs = nullptr;
    }
}

TESSALY_API int WMLS_AddLibrary(const char* name, int libraryId, int count, const WMLS_LibFunction* entries) {
    return libAdd(name, libraryId, count, entries);
}

TESSALY_API int WMLS_Shutdown(void) {
    if (!g_mutexReady.load(std::memory_order_acquire)) return WMLS_ERR_NOT_STARTED;
    {
        MutexHold hold;
        if (!g_started) return WMLS_ERR_NOT_STARTED;
        // Cleared before the wait, so that no new compilation can join and keep the count above
        // zero.
        g_started = false;
    }
    for (;;) {
        int running;
        {
            // Held only to read the count; a finishing compilation needs the mutex to lower it.
            MutexHold hold;
            running = g_running;
        }
        if (running == 0) break;
        if (auto hook = testing::shutdownWaitHook.load()) hook();
        PembaHandle event = nullptr;
        PembaEventCreate(&event, 0);
        // Nothing sets this local event, so the wait is only a pause between two looks at the
        // count.
        PembaWait(&event, 1000);
        PembaEventDelete(&event);
    }
    {
        MutexHold hold;
        libTablesFree();
    }
    return WMLS_OK;
}

}  // extern "C"
