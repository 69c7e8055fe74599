// Literals, names as strings, and the constant pool.
#pragma once

#include "wmls_context.h"

namespace tessaly {

// A numeric literal token (decimal, octal, hexadecimal, floating point);
// error 9 when out of range or malformed.
bool constNumber(CompileContext* ctx, int token, const char* text, int len, ConstRef* out);
// A string constant keyed by its raw text (between the quotes).
bool constString(CompileContext* ctx, const char* text, int len, ConstRef* out);
// A string literal token with its quotes.
bool constStringLiteral(CompileContext* ctx, const char* text, int len, ConstRef* out);
// A name used as a string: true, false and invalid give the specials.
bool constName(CompileContext* ctx, const char* name, int len, int keywordKind, ConstRef* out);

// Writes the constant pool into ctx->constPool.
bool writeConstPool(CompileContext* ctx);

// Decodes the escapes of a string constant's raw text into UTF-8; `out`
// must hold `len` bytes, or be null to count only. Returns the decoded
// length.
int decodeEscapes(const char* text, int len, unsigned char* out);

}  // namespace tessaly
