// The compile context: everything one WMLS_Encode call owns.
#pragma once

#include <cstdint>

#include "wmls_lexer.h"
#include "wmls_symbols.h"

namespace tessaly {

struct Node;

// A constant reference: a pool index (0 and up) or one of the specials.
using ConstRef = int32_t;
enum : ConstRef {
    kConstM1 = -1,
    kConst0 = -2,
    kConst1 = -3,
    kConstEmpty = -4,
    kConstInvalid = -5,
    kConstTrue = -6,
    kConstFalse = -7,
};

constexpr int32_t kKeyNumber = 300;
constexpr int32_t kKeyString = 301;

enum PragmaType : int32_t {
    kPragmaDomain = 0,
    kPragmaPath = 1,
    kPragmaUserAgent = 2,
    kPragmaUserAgentScheme = 3,
};

struct Pragma {
    Pragma* next;
    int32_t type;
    uint16_t index[3];
};

// A "use url" declaration: script name and the pool index of its URL.
struct UrlDecl {
    UrlDecl* next;
    const char* name;
    int nameLen;
    ConstRef url;
};

struct PendingCall {
    PendingCall* next;
    int line;
    int32_t function;
    int argc;
};

// A growable list handed to the caller (meta name, http equiv).
struct MetaList {
    char* data = nullptr;
    int used = 0;
    int capacity = 0;
    int count = 0;
};

struct CompileContext {
    Lexer lex;
    Arena unitArena;
    Arena funcArena;
    SymTable consts;
    SymTable vars;
    SymTable funcs;

    Pragma* pragmaHead = nullptr;
    Pragma* pragmaTail = nullptr;
    int pragmaCount = 0;
    UrlDecl* urls = nullptr;

    Symbol* curFunc = nullptr;
    int curParams = 0;
    int curLocals = 0;

    ByteBuffer constPool;
    ByteBuffer pragmaPool;
    ByteBuffer funcPool;

    MetaList metaNames;
    MetaList httpEquivs;

    PendingCall* pendHead = nullptr;
    PendingCall* pendTail = nullptr;

    // The entries of the constant, pragma and function pools as far as the
    // source has been read (functions: those generated so far).
    uint32_t constBytes = 0;
    uint32_t pragmaBytes = 0;
    uint32_t funcBytes = 0;

    int error = 0;
    int warning = 0;
    int errorLine = 0;
    bool errorNamed = false;  // the name buffer was filled by the error itself
    char* nameBuffer = nullptr;
};

// Records the first error; later ones are ignored. Returns false so that
// callers can write `return fail(ctx, code, line);`.
bool fail(CompileContext* ctx, int code, int line);
inline bool fail(CompileContext* ctx, int code) { return fail(ctx, code, ctx->lex.line); }

// The unit's length for pools of `poolBytes` bytes together.
uint32_t unitBytes(uint32_t poolBytes);
// False (error 1 set) when the unit, with what the source has given so far
// and `pendingCode` more bytes of code, passes the unit's size limit: the
// compilation stops where that happens, not at the end of the source.
bool unitRoom(CompileContext* ctx, uint32_t pendingCode);

// Parses the whole source; 0 accepted, 1 stopped on an error, 2 stack limit.
int parseUnit(CompileContext* ctx);

}  // namespace tessaly
