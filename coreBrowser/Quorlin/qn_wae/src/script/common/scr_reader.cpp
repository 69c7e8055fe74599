// The bytecode reader: header, constant pool, pragma pool and function pool
// of a compilation unit, each field checked as it is read; the first fault
// refuses the unit with the message of the part being read. The unit's
// access pragmas are applied to the referring URL. A unit read whole is
// handed to the verifier before any of its functions may run.
#include "scr_reader.h"

#include "rzx_logger_ujx.h"
#include "rzx_mem_ujx.h"
#include "rzx_nvpair.h"
#include "rzx_string.h"
#include "rzx_url_utils.h"
#include "scr_constpool.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_str.h"
#include "scr_verify.h"

namespace {

constexpr RZ_Uint8 kVersion = 0x01;
constexpr RZ_Uint32 kMaxCount = 0xFFFF;
// Type 6 strings this long or longer are refused.
constexpr RZ_Uint32 kMaxUnitCharsetString = 32768;

// Refuse fills the %d of each message with the reader's position at the time of the fault.
constexpr char kHeaderMessage[] = "WMLScript Header Validation Error.  Pos = %d\n";
constexpr char kConstPoolMessage[] = "WMLScript Constant Pool Validation Error.  Pos = %d\n";
constexpr char kPragmaMessage[] = "WMLScript Pragma Pool Validation Error.  Pos = %d\n";
constexpr char kAccessMessage[] = "WMLScript Pragma Pool Access Validation Error.  Pos = %d\n";
constexpr char kFuncPoolMessage[] = "WMLScript Function Pool Validation Error.  Pos = %d\n";

enum ConstType : RZ_Uint8 {
    kConstInt8 = 0,
    kConstInt16 = 1,
    kConstInt32 = 2,
    kConstFloat32 = 3,
    kConstUtf8 = 4,
    kConstEmpty = 5,
    kConstUnitCharset = 6,
};

// The type decides how many constant indexes follow it in the unit: one for domain and path, two
// for a property and three for a property with a scheme.
enum PragmaType : RZ_Uint8 {
    kPragmaDomain = 0,
    kPragmaPath = 1,
    kPragmaProperty = 2,
    kPragmaPropertyScheme = 3,
};

// The subtraction is unsigned, so it relies on the position never being past the size.
RZ_Uint32 Left(const RZ_Reader* reader) { return reader->readerSize - reader->readerPos; }

// Logs the part's message at the reader's position and records the error
// (none for 0); false, for the caller to return.
bool Refuse(const RZ_Reader* reader, const char* message, RZ_Uint8 error) {
    RZ_Logger_Log(1, message, static_cast<int>(RZ_Reader_GetPosition(reader)));
    if (error != SCR_ERR_NONE) RZ_Script_SetError(error);
    return false;
}

bool IsSupportedCharset(RZ_Uint32 charset) {
    return charset == RZ_READER_CHARSET_UCS2 || charset == RZ_READER_CHARSET_LATIN1 ||
           charset == RZ_READER_CHARSET_UTF8 || charset == RZ_READER_CHARSET_ASCII;
}

// A string constant of L bytes in the reader's character set. The error of
// a refusal in *error (none when the bytes do not decode within the unit).
bool ReadStringConst(RZ_Reader* reader, RZ_Uint16 index, RZ_Uint32 byteLength, RZ_Uint8* error) {
    *error = SCR_ERR_NONE;
    // The empty string must be handled before the count below, where a character count of 0 stands
    // for bytes that do not decode.
    if (byteLength == 0) {
        // The empty string needs no storage of its own.
        const ScriptStr empty{0};
        RZ_Script_ConstPool_SetString(index, &empty);
        return true;
    }
    // This return and the next leave *error at none, so the caller logs the refusal without
    // recording a script error.
    if (byteLength > Left(reader)) return false;
    const RZ_Uint32 count = RZ_Reader_CountChars(reader, static_cast<RZ_Int32>(byteLength));
    if (count == 0 || static_cast<RZ_Uint64>(count) + reader->readerPos >= reader->readerSize) return false;
    // A script string's length word holds at most 65535 code units.
    if (count > SCRIPT_STR_MAX_LENGTH) {
        *error = SCR_ERR_BYTECODE;
        return false;
    }
    // Decoded straight into the script string: a long constant is held
    // twice at most (here and in the pool), never three times.
    ScriptStr* s = str_new(count, nullptr);
    if (!s) {
        *error = SCR_ERR_MEMORY;
        return false;
    }
    bool ok = RZ_Reader_ReadCharsN(reader, str_chars(s), static_cast<RZ_Int32>(byteLength)) != 0;
    if (ok) {
        RZ_Script_ConstPool_SetString(index, s);
        // Storing the string reports no status here, so the slot is checked afterwards. If it does
        // not hold a string, memory ran out.
        if (!RZ_Script_ConstPool_IsString(index)) {
            *error = SCR_ERR_MEMORY;
            ok = false;
        }
    }
    // The pool holds its own copy, so the working string is freed whether or not the read
    // succeeded.
    str_free(s);
    return ok;
}

bool ReadConstant(RZ_Reader* reader, RZ_Uint16 index) {
    RZ_Uint8 type = 0;
    if (!RZ_Reader_ReadByte(reader, &type)) return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
    switch (type) {
    case kConstInt8: {
        RZ_Uint8 b = 0;
        if (!RZ_Reader_ReadByte(reader, &b)) return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
        // The cast to a signed byte keeps the sign when the value is widened: 0xFF is stored as
        // -1, not 255. The 16-bit case below does the same.
        RZ_Script_ConstPool_SetInt(index, static_cast<RZ_Int8>(b));
        return true;
    }
    case kConstInt16: {
        RZ_Uint16 w = 0;
        if (!RZ_Reader_ReadInt16(reader, &w)) return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
        RZ_Script_ConstPool_SetInt(index, static_cast<RZ_Int16>(w));
        return true;
    }
    case kConstInt32: {
        RZ_Uint32 d = 0;
        if (!RZ_Reader_ReadInt32(reader, &d)) return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
        RZ_Script_ConstPool_SetInt(index, static_cast<RZ_Int32>(d));
        return true;
    }
    case kConstFloat32: {
        // A float cut short by the end of the unit is a missing payload.
        RZ_Uint32 bits = 0;
        if (Left(reader) < 4 || !RZ_Reader_ReadInt32(reader, &bits))
            return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
        // The four bytes are handed over as raw bits; no number conversion takes place here.
        RZ_Script_ConstPool_SetFloat(index, bits);
        return true;
    }
    case kConstEmpty: {
        RZ_Uint8 error = SCR_ERR_NONE;
        // The type has no length field, so a length of 0 is passed to share the empty-string path.
        if (!ReadStringConst(reader, index, 0, &error)) return Refuse(reader, kConstPoolMessage, error);
        return true;
    }
    case kConstUtf8:
    case kConstUnitCharset: {
        RZ_Uint32 length = 0;
        if (!RZ_Reader_ReadMbUint32(reader, &length)) return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
        // The length limit applies to type 6 alone: 32767 passes and 32768 is refused. A type 4
        // string is bounded by the checks in ReadStringConst.
        if (type == kConstUnitCharset && length >= kMaxUnitCharsetString)
            return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
        RZ_Uint8 error = SCR_ERR_NONE;
        if (!ReadStringConst(reader, index, length, &error)) return Refuse(reader, kConstPoolMessage, error);
        return true;
    }
    default:
        // The size of an unknown constant is not known, so the start of the next one cannot be
        // found and the unit is refused.
        return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
    }
}

// One pragma field: a constant index that names a string constant.
bool ReadPragmaIndex(RZ_Reader* reader, RZ_Int32* index) {
    RZ_Uint32 value = 0;
    if (!RZ_Reader_ReadMbUint32(reader, &value) || value > kMaxCount) return false;
    *index = static_cast<RZ_Int32>(value);
    return RZ_Script_ConstPool_IsString(*index);
}

// A terminated copy of the string constant at the index, or null (error 9
// when memory ran out).
RZ_Ucs2* ConstText(RZ_Int32 index) {
    const ScriptVar* v = RZ_Script_ConstPool_Get(static_cast<RZ_Uint16>(index));
    if (!v || v->type != VAL_TYPE_STR) return nullptr;
    // A string constant may have no storage, and then counts as the empty string. The result is an
    // allocated, terminated text in that case too, which the caller deletes.
    const RZ_Uint32 n = v->val.s ? str_length(v->val.s) : 0;
    RZ_Ucs2* text = RZ_Str_New(n);
    if (!text) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    if (n) RZ_Mem_Memcpy(text, str_chars(v->val.s), sizeof(RZ_Ucs2) * n);
    text[n] = 0;
    return text;
}

// The function pool; starts[i] receives the unit position of function i's
// code.
bool ReadFuncPoolAt(RZ_Reader* reader, RZ_Uint32* starts) {
    RZ_Uint8 count = 0;
    // The count is a single byte and must not be 0, so a unit has 1 to 255 functions.
    if (!RZ_Reader_ReadByte(reader, &count) || count == 0) return Refuse(reader, kFuncPoolMessage, SCR_ERR_BYTECODE);
    if (!RZ_Script_FuncPool_Create(count)) return Refuse(reader, kFuncPoolMessage, SCR_ERR_BYTECODE);
    // The name table comes before the function bodies in the unit, so it must be read first. It
    // logs its own faults, and so does the function reader below, which is why both failures
    // return a plain false.
    if (!RZ_ScriptReader_ReadFuncNames(reader, count)) return false;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        ScriptFunc* func = RZ_ScriptReader_ReadFunction(reader);
        if (!func) return false;
        // The reader now stands just behind the function's code, so going back by the code size
        // gives its start: position 120 with 20 bytes of code gives 100. This must be worked out
        // before anything else is read.
        if (starts) starts[i] = RZ_Reader_GetPosition(reader) - func->codeSize;
        RZ_Script_FuncPool_Add(func);
    }
    return true;
}

}  // namespace

bool RZ_ScriptReader_ReadUnit(RZ_Reader* reader, const RZ_Ucs2* referer, const RZ_Ucs2* unitUrl) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    // The previous unit is released before anything is read, so after a refusal its functions are
    // no longer there to be run. This happens even when no reader is given.
    RZ_Script_Ctx_FreeUnit(ctx);
    if (!reader) return false;
    if (!RZ_ScriptReader_ReadHeader(reader)) return false;
    if (!RZ_ScriptReader_ReadConstPool(reader)) return false;
    if (!RZ_ScriptReader_ReadPragmaPool(reader, referer, unitUrl)) return false;
    // The function count is one byte, so 256 entries hold the start of every possible function.
    // Entries beyond the count stay 0.
    RZ_Uint32 starts[256] = {};
    if (!ReadFuncPoolAt(reader, starts)) return false;
    return RZ_ScriptVerifier_VerifyUnitAt(starts);
}

bool RZ_ScriptReader_ReadHeader(RZ_Reader* reader) {
    RZ_Uint8 version = 0;
    if (!RZ_Reader_ReadByte(reader, &version) || version != kVersion)
        return Refuse(reader, kHeaderMessage, SCR_ERR_BYTECODE);
    RZ_Uint32 codeSize = 0;
    // The size must match the rest of the unit exactly, so both missing and trailing bytes are
    // refused. In a unit of 50 bytes, with one byte each for version and size, the field must be
    // 48.
    if (!RZ_Reader_ReadMbUint32(reader, &codeSize) || codeSize != Left(reader))
        return Refuse(reader, kHeaderMessage, SCR_ERR_BYTECODE);
    return true;
}

bool RZ_ScriptReader_ReadConstPool(RZ_Reader* reader) {
    RZ_Uint32 count = 0;
    RZ_Uint32 charset = 0;
    if (!RZ_Reader_ReadMbUint32(reader, &count) || count > kMaxCount)
        return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
    if (!RZ_Reader_ReadMbUint32(reader, &charset)) return Refuse(reader, kConstPoolMessage, SCR_ERR_BYTECODE);
    // An unsupported character set refuses the unit silently.
    if (!IsSupportedCharset(charset)) return false;
    // The character set must be stored in the reader before the first constant is read, because
    // the string constants are decoded with it.
    reader->charset = static_cast<RZ_Uint16>(charset);
    // A unit without constants gets no pool, but its character set has been checked and stored by
    // now.
    if (count == 0) return true;
    // The pool is created at its full size first, and the loop then fills the slots in unit order,
    // which is how later parts refer to them.
    if (!RZ_Script_ConstPool_Create(count, static_cast<RZ_Uint16>(charset)))
        return Refuse(reader, kConstPoolMessage, SCR_ERR_MEMORY);
    for (RZ_Uint32 i = 0; i < count; ++i)
        if (!ReadConstant(reader, static_cast<RZ_Uint16>(i))) return false;
    return true;
}

bool RZ_ScriptReader_ReadPragmaPool(RZ_Reader* reader, const RZ_Ucs2* referer, const RZ_Ucs2* unitUrl) {
    RZ_Uint32 count = 0;
    if (!RZ_Reader_ReadMbUint32(reader, &count)) return Refuse(reader, kPragmaMessage, SCR_ERR_BYTECODE);
    RZ_Int32 domain = -1;
    RZ_Int32 path = -1;
    bool access = false;
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_Uint8 type = 0;
        if (!RZ_Reader_ReadByte(reader, &type)) return Refuse(reader, kPragmaMessage, SCR_ERR_BYTECODE);
        int fields = 0;
        switch (type) {
        case kPragmaDomain:
        case kPragmaPath: fields = 1; break;
        case kPragmaProperty: fields = 2; break;
        case kPragmaPropertyScheme: fields = 3; break;
        default: return Refuse(reader, kPragmaMessage, SCR_ERR_BYTECODE);
        }
        for (int k = 0; k < fields; ++k) {
            RZ_Int32 index = -1;
            if (!ReadPragmaIndex(reader, &index)) return Refuse(reader, kPragmaMessage, SCR_ERR_BYTECODE);
            if (type == kPragmaDomain) domain = index;
            if (type == kPragmaPath) path = index;
        }
        if (type == kPragmaDomain || type == kPragmaPath) access = true;
    }
    if (access && !RZ_ScriptReader_CheckAccess(path, domain, referer, unitUrl))
        return Refuse(reader, kAccessMessage, SCR_ERR_ACCESS);
    return true;
}

bool RZ_ScriptReader_CheckAccess(RZ_Int32 pathIndex, RZ_Int32 domainIndex, const RZ_Ucs2* referer,
                                 const RZ_Ucs2* unitUrl) {
    // Without a domain or path there is no restriction, so access is granted even when the
    // referring URL is missing.
    if (pathIndex < 0 && domainIndex < 0) return true;
    RZ_Ucs2* path = nullptr;
    RZ_Ucs2* domain = nullptr;
    bool allowed = false;
    if (pathIndex >= 0) {
        path = ConstText(pathIndex);
    } else {
        // The default path is the root. It is made as an allocated copy so that it can be deleted
        // in the same way as a path taken from the constants.
        path = RZ_Str_CvtFromAscii("/");
        if (!path) RZ_Script_SetError(SCR_ERR_MEMORY);
    }
    if (path) {
        if (domainIndex >= 0) {
            domain = ConstText(domainIndex);
        } else if (unitUrl) {
            // A unit URL without a host refuses access.
            if (RZ_Url_GetHost(unitUrl, &domain) == RZ_STAT_OUT_OF_MEMORY) RZ_Script_SetError(SCR_ERR_MEMORY);
        }
    }
    // Without a referring URL nothing can be compared: refused.
    if (path && domain && referer) {
        const RZ_Status_t status = RZ_Url_IsAccessAllowed(domain, path, referer, nullptr);
        if (status == RZ_STAT_OUT_OF_MEMORY) RZ_Script_SetError(SCR_ERR_MEMORY);
        // Access is granted for a success status alone, so an error during the comparison refuses
        // it, just as a mismatch does.
        allowed = status == RZ_STAT_SUCCESS;
    }
    RZ_Str_Delete(path);
    RZ_Str_Delete(domain);
    return allowed;
}

// This variant passes null for the start positions, so they are not recorded. The verifier is not
// run here.
bool RZ_ScriptReader_ReadFuncPool(RZ_Reader* reader) { return ReadFuncPoolAt(reader, nullptr); }

bool RZ_ScriptReader_ReadFuncNames(RZ_Reader* reader, RZ_Uint8 functionCount) {
    RZ_Uint8 count = 0;
    if (!RZ_Reader_ReadByte(reader, &count)) return Refuse(reader, kFuncPoolMessage, SCR_ERR_BYTECODE);
    // A unit may name none of its functions, and then no name table is created.
    if (count == 0) return true;
    if (!RZ_Script_FuncNames_Create(count)) return Refuse(reader, kFuncPoolMessage, SCR_ERR_BYTECODE);
    for (RZ_Uint32 i = 0; i < count; ++i) {
        RZ_Uint8 index = 0;
        // Names refer to functions by index. The bodies have not been read yet, so the index is
        // checked against the announced function count.
        if (!RZ_Reader_ReadByte(reader, &index) || index >= functionCount)
            return Refuse(reader, kFuncPoolMessage, SCR_ERR_BYTECODE);
        RZ_Ucs2* name = RZ_ScriptReader_ReadFuncName(reader);
        if (!name) return Refuse(reader, kFuncPoolMessage, SCR_ERR_BYTECODE);
        // The name is handed over to the table and is not freed here.
        RZ_Script_FuncNames_Add(index, name);
    }
    return true;
}

RZ_Ucs2* RZ_ScriptReader_ReadFuncName(RZ_Reader* reader) {
    RZ_Uint8 length = 0;
    if (!RZ_Reader_ReadByte(reader, &length)) return nullptr;
    // A character takes at least one byte, so a name that would reach the end of the unit is
    // refused before memory is allocated: at position 10 of 20, a length of 9 passes and 10 does
    // not.
    if (static_cast<RZ_Uint64>(reader->readerPos) + length >= reader->readerSize) return nullptr;
    auto* name = static_cast<RZ_Ucs2*>(RZ_Mem_Malloc(sizeof(RZ_Ucs2) * (length + 1u)));
    if (!name) {
        RZ_Script_SetError(SCR_ERR_MEMORY);
        return nullptr;
    }
    // The array has one element more than the name, and the zero fill makes that element the
    // terminator which the length test below relies on.
    RZ_Mem_Memset(name, 0, sizeof(RZ_Ucs2) * (length + 1u));
    for (RZ_Uint32 i = 0; i < length; ++i) {
        if (!RZ_Reader_ReadChar(reader, &name[i])) {
            RZ_Mem_Free(name);
            return nullptr;
        }
    }
    // A zero read from the unit would end the name early: not a name.
    if (RZ_Str_StrlenWide(name) != length || !RZ_NVPair_IsValidName(name)) {
        RZ_Mem_Free(name);
        return nullptr;
    }
    return name;
}

ScriptFunc* RZ_ScriptReader_ReadFunction(RZ_Reader* reader) {
    auto* func = static_cast<ScriptFunc*>(RZ_Mem_Malloc(sizeof(ScriptFunc)));
    if (!func) {
        Refuse(reader, kFuncPoolMessage, SCR_ERR_MEMORY);
        return nullptr;
    }
    // The zero fill makes the code pointer null, so the failure helper can run before any code has
    // been allocated.
    RZ_Mem_Memset(func, 0, sizeof(ScriptFunc));
    // The failures after this point go through this helper, which frees the code and the record,
    // then logs the position and records the error.
    auto fail = [&](RZ_Uint8 error) -> ScriptFunc* {
        RZ_Mem_Free(func->code);
        RZ_Mem_Free(func);
        Refuse(reader, kFuncPoolMessage, error);
        return nullptr;
    };
    if (!RZ_Reader_ReadByte(reader, &func->args) || !RZ_Reader_ReadByte(reader, &func->locals))
        return fail(SCR_ERR_BYTECODE);
    // Arguments and locals together are limited to 255: 200 and 55 pass, while 200 and 56 are
    // refused. The sum is made in 32 bits because it may not fit in a byte.
    if (static_cast<RZ_Uint32>(func->args) + func->locals > 255) return fail(SCR_ERR_UNDERFLOW);
    RZ_Uint32 codeSize = 0;
    if (!RZ_Reader_ReadMbUint32(reader, &codeSize) || codeSize > kMaxCount) return fail(SCR_ERR_BYTECODE);
    // The size is compared with what is left before memory is allocated, so a false size in the
    // unit cannot cause a useless allocation.
    if (codeSize > Left(reader)) return fail(SCR_ERR_BYTECODE);
    func->codeSize = static_cast<RZ_Uint16>(codeSize);
    // A function without code is accepted at this stage, with its code pointer left null.
    if (codeSize) {
        func->code = static_cast<RZ_Uint8*>(RZ_Mem_Malloc(codeSize));
        if (!func->code) return fail(SCR_ERR_MEMORY);
        if (!RZ_Reader_ReadBytes(reader, func->code, codeSize)) return fail(SCR_ERR_BYTECODE);
    }
    // The caller now owns the record. The reader must be left directly behind the code, because
    // ReadFuncPoolAt works out the start of the code from that position.
    return func;
}
