// The unit's function table, the global library tables and the function pool.
#pragma once

#include "Tessaly.h"
#include "wmls_context.h"

namespace tessaly {

// Function table of the compilation.
bool defineFunction(CompileContext* ctx, const Tok& name, bool isExtern);
// `line`: the line of the call, kept while the function is undefined.
bool callFunction(CompileContext* ctx, const Tok& name, int line, int* index);
bool writeFuncPool(CompileContext* ctx);
// Bytes of an extern function's name in the pool: at most 255.
uint32_t externNameLength(const Symbol* f);
// Frees the code still held by the function table.
void freeFunctionCode(CompileContext* ctx);

// Global library tables (created by WMLS_Startup, freed by WMLS_Shutdown).
int libTablesCreate();
void libTablesFree();
bool libTablesExist();
int libAdd(const char* name, int libraryId, int count, const WMLS_LibFunction* entries);

constexpr int kUnknown = 255;
// Library id by name, or kUnknown.
int libLookup(const char* name, int len);
// Function index and argument count by name within a library, or kUnknown.
int libFunctionLookup(int libraryId, const char* name, int len, int* argCount);

}  // namespace tessaly
