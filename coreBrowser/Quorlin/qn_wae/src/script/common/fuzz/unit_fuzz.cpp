/*
 * Feeds bytes to the script engine's unit reader and argument list parser and aborts the process
 * when the result breaks an engine rule. Both entry points work on the one context from
 * RZ_Script_Ctx_Get and reset it before they return, so no unit, frame or error carries over to
 * the next input. A rejected input is a normal result and returns false; only a broken promise
 * aborts. The prepare call comes first, so that the long-lived tables are not counted as memory an
 * input left behind.
 */
#include "unit_fuzz.h"

#include <cstdlib>
#include <string>

#include "rz_reader.h"
#include "rzx_string.h"
#include "scr_context.h"
#include "scr_fcns.h"
#include "scr_lib.h"
#include "scr_reader.h"

namespace {

const RZ_Ucs2* Text(const char16_t* s) { return reinterpret_cast<const RZ_Ucs2*>(s); }

// What an accepted unit must leave: at least one function, names of
// existing functions, every code byte reachable through the accessor.
void CheckAccepted(ScriptContext* ctx) {
    // The function pool must be filled exactly: a size below the capacity would mean that the
    // reader announced more functions than it stored.
    if (!ctx->fp || ctx->fp->size < 1 || ctx->fp->size != ctx->fp->capacity) std::abort();
    if (ctx->fnames) {
        for (RZ_Int32 i = 0; i < ctx->fnames->size; ++i) {
            const ScriptFuncName& entry = ctx->fnames->entries[i];
            if (static_cast<RZ_Int32>(entry.index) >= ctx->fp->size || !entry.name) std::abort();
            RZ_Uint8 found = 0;
            // Looks each name up again through the engine's own search, so an entry that is stored
            // but cannot be found also counts as broken.
            if (!RZ_Script_FuncNames_Find(ctx->fnames, entry.name, &found)) std::abort();
        }
    }
    for (RZ_Int32 i = 0; i < ctx->fp->size; ++i) {
        const ScriptFunc* func = RZ_Script_FuncPool_Get(i);
        // Arguments and locals are checked as one sum: 200 and 55 pass, 200 and 56 abort.
        if (!func || func->args + func->locals > 255) std::abort();
        RZ_Uint8 byte = 0;
        // Reading the last byte, codeSize - 1, tests the far end of the code; a function without
        // code is skipped, since 0 - 1 is no offset.
        if (func->codeSize && !RZ_Script_Func_GetCodeByte(static_cast<RZ_Uint8>(i), func->codeSize - 1, &byte))
            std::abort();
    }
    if (ctx->error != SCR_ERR_NONE) std::abort();
}

}  // namespace

void script_fuzz_prepare() {
    RZ_Script_Ctx_Get();
    RZ_ScriptLib_InstallAll();
}

bool script_unit_fuzz_one(const std::uint8_t* data, std::size_t size) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx) return false;
    RZ_Reader reader;
    RZ_Reader_Init(&reader, data, static_cast<RZ_Uint32>(size), RZ_READER_CHARSET_UTF8);
    const bool accepted = RZ_ScriptReader_ReadUnit(&reader, Text(u"http://www.example.com/lib/page.wml"),
                                                   Text(u"http://example.com/lib/unit.wmlsc"));
    if (reader.readerPos > size) std::abort();
    if (accepted) CheckAccepted(ctx);
    RZ_Script_Ctx_Reset(ctx);
    return accepted;
}

bool script_arglist_fuzz_one(const std::uint8_t* data, std::size_t size) {
    ScriptContext* ctx = RZ_Script_Ctx_Get();
    if (!ctx || size == 0) return false;
    // The remainder keeps the count within 0 to 7: a first byte of 0x0A gives 2 arguments.
    const std::uint8_t args = data[0] % 8;
    // One function of that many arguments and one local variable.
    const std::uint8_t unit[] = {0x01, 0x0C, 0x00, 0x6A, 0x00, 0x01, 0x01, 0x00, 0x01, 'f', args, 0x01, 0x01, 0x3B};
    RZ_Reader reader;
    RZ_Reader_Init(&reader, unit, sizeof unit, RZ_READER_CHARSET_UTF8);
    bool parsed = false;
    if (RZ_ScriptReader_ReadUnit(&reader, nullptr, nullptr) && RZ_Script_FrameStack_Create() &&
        RZ_Script_EvalStack_Create()) {
        RZ_Ucs2* url = RZ_Str_Strdup(Text(u"http://h.test/u.wmlsc"));
        if (url && RZ_Script_Frame_Push(url, nullptr, 0, 0, nullptr)) {
            // Every byte a code unit; a zero ends the text.
            std::u16string text;
            for (std::size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
            const RZ_Ucs2* start = Text(text.c_str());
            const RZ_Ucs2* pos = start;
            parsed = RZ_Script_ParseArgList(&pos, args);
            // The parser may stop anywhere up to the terminator but must not move before the start
            // or past the end, even when it fails.
            if (pos < start || pos > start + text.size()) std::abort();
            if (parsed) {
                for (RZ_Int32 k = 0; k < args; ++k) {
                    const ScriptVar* v = RZ_Script_Frame_GetVar(k);
                    if (!v || v->type > VAL_TYPE_INVALID) std::abort();
                }
            }
        } else if (url && RZ_Script_GetError() == SCR_ERR_NONE) {
            // A frame push may fail, but it has to record an error; failing silently aborts.
            std::abort();
        }
    }
    RZ_Script_Ctx_Reset(ctx);
    return parsed;
}
