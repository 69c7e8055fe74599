// Tessaly: the WMLScript compiler library.
//
// Five C exports turn WMLScript source into a WMLScript compilation unit.
// Call WMLS_Startup once before anything else; every compilation then runs
// in its own context, so several threads may compile at the same time.
// Buffers handed out by WMLS_Encode are freed with WMLS_FreeBuffers only.
#pragma once

#if defined(TESSALY_BUILD)
#define TESSALY_API __attribute__((visibility("default")))
#else
#define TESSALY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

// Result codes of every export.
enum {
    WMLS_OK = 0,
    WMLS_ERR_MEMORY = 1,             // out of memory or a size limit of the unit exceeded
    WMLS_ERR_ARGUMENT = 2,           // a required argument is missing
    WMLS_ERR_DUPLICATE_VAR = 4,      // variable or parameter declared twice in a function
    WMLS_ERR_UNDECLARED_VAR = 5,     // variable used without declaration
    WMLS_ERR_RESERVED = 6,           // reserved word, or true/false/invalid used as a variable
    WMLS_ERR_BREAK = 7,              // break outside a loop
    WMLS_ERR_CONTINUE = 8,           // continue outside a loop
    WMLS_ERR_NUMBER = 9,             // numeric literal out of range or malformed
    WMLS_ERR_HEX_PREFIX = 10,        // 0x without a hexadecimal digit
    WMLS_ERR_STRING = 11,            // string literal not closed
    WMLS_ERR_CHARACTER = 13,         // character that cannot start a token
    WMLS_ERR_ESCAPE = 16,            // invalid escape sequence
    WMLS_ERR_LIBRARY = 17,           // unknown library or library function
    WMLS_ERR_EMPTY = 18,             // empty source
    WMLS_ERR_SYNTAX = 19,            // syntax error
    WMLS_ERR_NESTING = 21,           // parser stack overflow
    WMLS_ERR_UNDEFINED_FUNC = 23,    // function called but never defined (name returned)
    WMLS_ERR_ARG_COUNT = 24,         // call with the wrong number of arguments
    WMLS_ERR_DUPLICATE_FUNC = 25,    // function defined twice
    WMLS_ERR_DUPLICATE_LIB = 26,     // WMLS_AddLibrary: library name already registered
    WMLS_ERR_LIB_ENTRY = 27,         // WMLS_AddLibrary: nameless or duplicate function entry
    WMLS_ERR_NOT_STARTED = 28,       // WMLS_Startup not called (or after WMLS_Shutdown)
    WMLS_ERR_PARAMS = 29,            // more than 255 parameters
    WMLS_ERR_LOCALS = 30,            // more than 255 locals, or parameters plus locals above 255
    WMLS_ERR_ACCESS_TWICE = 31,      // a second access pragma
    WMLS_ERR_NO_EXTERN = 33,         // no extern function in the unit
    WMLS_WARN_NAME_CUT = 34,         // warning: an extern name was cut to 255 bytes
    WMLS_ERR_UNDECLARED_URL = 35,    // external call through a script name no "use url" declared
    WMLS_ERR_DUPLICATE_URL = 36      // a "use url" script name declared twice
};

// One function of a library registered with WMLS_AddLibrary.
typedef struct WMLS_LibFunction {
    const char* name;             // terminated name; null entries are refused (27)
    unsigned char functionIndex;  // index of the function within its library
    unsigned char argumentCount;  // number of arguments the function takes
} WMLS_LibFunction;

// Prepares the library: standard library tables, lexer tables, the lock.
// Returns 0; a second call while started does nothing.
TESSALY_API int WMLS_Startup(void);

// Compiles `sourceLength` bytes of WMLScript text. The caller's buffer is not
// changed. On success *outUnit receives the unit and *outUnitLength its size.
// The meta-name and http-equiv lists (three terminated strings per entry:
// name, content, scheme) come back even when the compilation fails.
// outErrorLine, outErrorColumn, nameBuffer (at least 33 bytes) and the meta
// cells may be null. Returns 0, the warning 34 or an error code.
TESSALY_API int WMLS_Encode(int sourceLength, const char* source,
                            int* outUnitLength, unsigned char** outUnit,
                            int* outMetaNameCount, char** outMetaNames,
                            int* outHttpEquivCount, char** outHttpEquivs,
                            int* outErrorLine, int* outErrorColumn,
                            char* nameBuffer);

// Frees buffers from WMLS_Encode; each argument may be null or point to null.
// Sets the pointed-to pointers to null.
TESSALY_API void WMLS_FreeBuffers(unsigned char** unit, char** metaNames, char** httpEquivs);

// Registers a further library for later compilations. Only after
// WMLS_Startup and while no compilation runs.
TESSALY_API int WMLS_AddLibrary(const char* name, int libraryId, int count,
                                const WMLS_LibFunction* entries);

// Waits for running compilations, then frees the library's state. Returns 0,
// or 28 when not started.
TESSALY_API int WMLS_Shutdown(void);

#ifdef __cplusplus
}
#endif
