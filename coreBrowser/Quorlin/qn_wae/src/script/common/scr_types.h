// The WMLScript engine's records: script strings and values, the function
// and constant pools of a compilation unit, call frames, the evaluation and
// frame stacks and the script context that holds one running script.
#pragma once

#include <cstddef>

#include "rz_types.h"

struct RZ_HED_HttpLoaderClient_t;
struct RZ_HED_UrlRequest_t;

// ---- Script string ----
// One allocation of 2 + 2 * n bytes: the length word n (0 to 65535), then n
// UCS-2 code units, no terminator. Only the length word is declared here;
// str_chars gives the units behind it.
struct ScriptStr {
    RZ_Uint16 length;
};
constexpr RZ_Uint32 SCRIPT_STR_MAX_LENGTH = 65535;

// ---- Script value ----
// Type codes (also what typeof gives).
constexpr RZ_Uint32 VAL_TYPE_INT = 0;
constexpr RZ_Uint32 VAL_TYPE_FLOAT = 1;
constexpr RZ_Uint32 VAL_TYPE_STR = 2;
constexpr RZ_Uint32 VAL_TYPE_BOOL = 3;
constexpr RZ_Uint32 VAL_TYPE_INVALID = 4;
constexpr RZ_Uint32 VAL_TYPE_UNINITIALIZED = 5;  // an empty slot, never on the stack

// A pointer-sized payload beside the 32-bit type code, passed and stored by
// value. A string value owns its string; a null string is the empty string.
struct ScriptVar {
    union {
        RZ_Int32 i;     // VAL_TYPE_INT
        RZ_Uint32 f;    // VAL_TYPE_FLOAT: the bits of an IEEE single
        ScriptStr* s;   // VAL_TYPE_STR
        RZ_Uint8 b;     // VAL_TYPE_BOOL: 1 true, 0 false
        RZ_Word raw;    // zero for invalid and empty slots
    } val;
    RZ_Uint32 type;
};

// ---- Interpreter errors (the context's error field) ----
constexpr RZ_Uint8 SCR_ERR_NONE = 0;
constexpr RZ_Uint8 SCR_ERR_BYTECODE = 1;        // verification / bytecode fault
constexpr RZ_Uint8 SCR_ERR_LIBRARY = 2;         // unknown library function
constexpr RZ_Uint8 SCR_ERR_ARGUMENT = 3;        // bad function, argument count or index
constexpr RZ_Uint8 SCR_ERR_EXTERN = 4;          // external function not found
constexpr RZ_Uint8 SCR_ERR_LOAD = 5;            // load failed
constexpr RZ_Uint8 SCR_ERR_ACCESS = 6;          // access denied
constexpr RZ_Uint8 SCR_ERR_UNDERFLOW = 7;       // stack underflow, bad local index
constexpr RZ_Uint8 SCR_ERR_OVERFLOW = 8;        // stack overflow
constexpr RZ_Uint8 SCR_ERR_MEMORY = 9;          // out of memory
constexpr RZ_Uint8 SCR_ERR_EXIT = 10;           // Lang.exit
constexpr RZ_Uint8 SCR_ERR_ABORT = 11;          // Lang.abort

// ---- Context states ----
constexpr RZ_Uint32 SCRIPT_STATE_RUNNING = 0;
constexpr RZ_Uint32 SCRIPT_STATE_IDLE = 1;
constexpr RZ_Uint32 SCRIPT_STATE_YIELDED = 2;       // after 400 instructions
constexpr RZ_Uint32 SCRIPT_STATE_WAIT_UNIT = 3;     // CALL_URL's unit
constexpr RZ_Uint32 SCRIPT_STATE_WAIT_CALLER = 4;   // the caller's unit again
constexpr RZ_Uint32 SCRIPT_STATE_WAIT_STRING = 5;   // URL.loadString's content

constexpr RZ_Int32 SCR_EVAL_STACK_SIZE = 20;
constexpr RZ_Int32 SCR_FRAME_STACK_SIZE = 30;
constexpr RZ_Int32 SCR_INSTRUCTION_SLICE = 400;

// The script context is component RZ_CTX_WMLS_ENGINE (15) of the browser
// context table, the library tables RZ_CTX_WMLS_ENGINE2 (17).

// ---- Compilation unit tables ----
struct ScriptFunc {
    RZ_Uint8 args;
    RZ_Uint8 locals;
    RZ_Uint16 codeSize;
    RZ_Uint8* code;  // owned
};

struct ScriptFuncPool {
    ScriptFunc** funcs;
    RZ_Int32 capacity;
    RZ_Int32 size;
};

struct ScriptFuncName {
    RZ_Uint32 index;  // 8-bit function index in a 32-bit slot
    RZ_Ucs2* name;    // terminated, owned
};

struct ScriptFuncNames {
    ScriptFuncName* entries;
    RZ_Int32 capacity;
    RZ_Int32 size;
};

struct ScriptConstPool {
    ScriptVar* values;
    RZ_Uint16 size;
    RZ_Uint16 charset;
};

// ---- Stacks and frames ----
struct ScriptEvalStack {
    ScriptVar* values;
    RZ_Int32 capacity;
    RZ_Int32 size;
};

struct ScriptFrame {
    ScriptVar* locals;   // arguments first, then the local variables
    RZ_Ucs2* url;        // shared by consecutive frames of one unit
    RZ_Ucs2* postfields;
    RZ_Ucs2* referer;
    RZ_Uint32 checksum;
    RZ_Int16 code_offset;
    RZ_Int16 localCount;
    RZ_Uint8 func_index;
};

struct ScriptFrameStack {
    ScriptFrame** frames;
    RZ_Int32 size;
    RZ_Int32 capacity;
};

// The pending external call: from a CALL_URL until its unit arrived.
struct ScriptPendingCall {
    RZ_Ucs2* name;  // owned
    RZ_Uint8 argc;
};

// One per browser context (component 15), created on first use.
struct ScriptContext {
    ScriptPendingCall* cs;
    ScriptEvalStack* es;
    ScriptFrameStack* fs;
    ScriptConstPool* cp;
    ScriptFuncPool* fp;
    ScriptFuncNames* fnames;
    char* acceptType;     // of a waiting URL.loadString, owned
    RZ_Ucs2* exitText;    // Lang.abort's text, the first one kept
    RZ_HED_HttpLoaderClient_t* urlLoader;  // kept between runs
    RZ_HED_UrlRequest_t* urlRequest;       // the load in progress, owned
    RZ_Uint32 state;
    RZ_Uint8 error;       // the first interpreter error
};

// ---- Library tables ----
struct ScriptLibEntry {
    RZ_Int32 args;       // informative
    bool (*func)();
    RZ_Int32 yield;      // 1: the interpreter returns after a successful call
};

struct ScriptLibTable {
    const ScriptLibEntry* entries;
    RZ_Int32 count;
};

constexpr RZ_Uint16 SCR_LIB_LANG = 0;
constexpr RZ_Uint16 SCR_LIB_FLOAT = 1;
constexpr RZ_Uint16 SCR_LIB_STRING = 2;
constexpr RZ_Uint16 SCR_LIB_URL = 3;
constexpr RZ_Uint16 SCR_LIB_WMLBROWSER = 4;
constexpr RZ_Uint16 SCR_LIB_DIALOGS = 5;
constexpr RZ_Uint16 SCR_LIB_CRYPTO = 6;
constexpr RZ_Uint16 SCR_LIB_WTAPUBLIC = 512;
constexpr RZ_Uint16 SCR_LIB_VENDOR = 32768;
