#include "wmls_pragmas.h"

#include <cstring>

#include "Tessaly.h"
#include "wmls_const.h"

namespace tessaly {

// Highest count for parameters and locals together; it also lets argCount fit its uint8_t.
constexpr int kMaxVariables = 255;

bool declareParam(CompileContext* ctx, const Tok& name) {
    SymTable* t = &ctx->vars;
    // Key 0 is used for every variable, here and in lookupVar. A null result has two meanings,
    // which lastResult tells apart: a repeated name, or no room for the entry.
    if (!symInsert(t, name.text, static_cast<size_t>(name.len), 0, true)) {
        return fail(ctx, t->lastResult == kInsertDuplicate ? WMLS_ERR_DUPLICATE_VAR : WMLS_ERR_MEMORY);
    }
    if (ctx->curParams >= kMaxVariables) return fail(ctx, WMLS_ERR_PARAMS);
    ++ctx->curParams;
    if (ctx->curFunc) ctx->curFunc->argCount = static_cast<uint8_t>(ctx->curParams);
    return true;
}

bool declareLocal(CompileContext* ctx, const Tok& name, int* index) {
    // Relies on the order of KeywordKind: true, false and invalid come last, so one comparison
    // catches all three.
    if (name.kind >= kWordTrue) return fail(ctx, WMLS_ERR_RESERVED);
    SymTable* t = &ctx->vars;
    // The index continues after the parameters because the table is shared: with two parameters
    // declared, the first local gets 2. A local that repeats a parameter's name is a duplicate for
    // the same reason.
    Symbol* s = symInsert(t, name.text, static_cast<size_t>(name.len), 0, true);
    if (!s) return fail(ctx, t->lastResult == kInsertDuplicate ? WMLS_ERR_DUPLICATE_VAR : WMLS_ERR_MEMORY);
    // Variable indexes are one byte in the code: parameters and locals
    // together stay within 255.
    if (ctx->curLocals >= kMaxVariables || ctx->curParams + ctx->curLocals >= kMaxVariables)
        return fail(ctx, WMLS_ERR_LOCALS);
    ++ctx->curLocals;
    *index = s->index;
    return true;
}

bool lookupVar(CompileContext* ctx, const Tok& name, int* index) {
    Symbol* s = symLookup(&ctx->vars, name.text, static_cast<size_t>(name.len), 0);
    if (!s) return fail(ctx, WMLS_ERR_UNDECLARED_VAR);
    *index = s->index;
    return true;
}

// Refuses the literal words first, so that assigning to one reports a reserved word and not an
// undeclared variable.
bool lookupTarget(CompileContext* ctx, const Tok& name, int* index) {
    if (name.kind >= kWordTrue) return fail(ctx, WMLS_ERR_RESERVED);
    return lookupVar(ctx, name, index);
}

namespace {

bool append(CompileContext* ctx, int32_t type, const ConstRef* idx, int n) {
    auto* p = static_cast<Pragma*>(arenaAlloc(&ctx->unitArena, sizeof(Pragma)));
    if (!p) return fail(ctx, WMLS_ERR_MEMORY);
    p->type = type;
    ctx->pragmaBytes += 1;  // the type
    for (int i = 0; i < n; ++i) {
        p->index[i] = static_cast<uint16_t>(idx[i]);
        ctx->pragmaBytes += static_cast<uint32_t>(mbLength(p->index[i]));
    }
    if (ctx->pragmaTail) ctx->pragmaTail->next = p;
    else ctx->pragmaHead = p;
    ctx->pragmaTail = p;
    ++ctx->pragmaCount;
    return unitRoom(ctx, 0);
}

// Adds n bytes and a terminating zero, which the + 1 in the room test accounts for. Growth doubles
// the capacity and adds n + 64, so an empty list given 10 bytes gets 74. The sum is done in 64
// bits so the limit test sees the true value.
bool metaAppend(CompileContext* ctx, MetaList* l, const char* p, int n) {
    if (l->used + n + 1 > l->capacity) {
        int64_t cap = int64_t(l->capacity) * 2 + n + 64;
        if (cap > 0x3FFFFFFF) return fail(ctx, WMLS_ERR_MEMORY);
        auto* d = static_cast<char*>(memAlloc(static_cast<size_t>(cap)));
        if (!d) return fail(ctx, WMLS_ERR_MEMORY);
        if (l->data) std::memcpy(d, l->data, static_cast<size_t>(l->used));
        memFree(l->data);
        l->data = d;
        l->capacity = static_cast<int>(cap);
    }
    if (n > 0) std::memcpy(l->data + l->used, p, static_cast<size_t>(n));
    l->used += n;
    l->data[l->used++] = 0;
    return true;
}

}  // namespace

bool pragmaAccess(CompileContext* ctx, const Tok* domain, const Tok* path) {
    for (Pragma* p = ctx->pragmaHead; p; p = p->next) {
        if (p->type == kPragmaDomain || p->type == kPragmaPath) return fail(ctx, WMLS_ERR_ACCESS_TWICE);
    }
    ConstRef d = 0, q = 0;
    if (domain && !constStringLiteral(ctx, domain->text, domain->len, &d)) return false;
    if (path && !constStringLiteral(ctx, path->text, path->len, &q)) return false;
    if (domain && !append(ctx, kPragmaDomain, &d, 1)) return false;
    if (path && !append(ctx, kPragmaPath, &q, 1)) return false;
    return true;
}

bool pragmaUserAgent(CompileContext* ctx, const Tok& property, const Tok& content, const Tok* scheme) {
    ConstRef idx[3] = {0, 0, 0};
    if (!constStringLiteral(ctx, property.text, property.len, &idx[0])) return false;
    if (!constStringLiteral(ctx, content.text, content.len, &idx[1])) return false;
    if (scheme && !constStringLiteral(ctx, scheme->text, scheme->len, &idx[2])) return false;
    // The type alone tells writePragmaPool how many indexes to emit, so type and count must change
    // together.
    return append(ctx, scheme ? kPragmaUserAgentScheme : kPragmaUserAgent, idx, scheme ? 3 : 2);
}

bool pragmaMeta(CompileContext* ctx, bool httpEquiv, const Tok& property, const Tok& content, const Tok* scheme) {
    MetaList* l = httpEquiv ? &ctx->httpEquivs : &ctx->metaNames;
    if (!metaAppend(ctx, l, property.text + 1, property.len - 2)) return false;
    if (!metaAppend(ctx, l, content.text + 1, content.len - 2)) return false;
    // Each entry is exactly three zero-terminated strings: property, content, scheme. A missing
    // scheme still adds an empty string, which keeps the entries in step for a reader. The + 1 and
    // - 2 strip the quotes.
    if (!metaAppend(ctx, l, scheme ? scheme->text + 1 : "", scheme ? scheme->len - 2 : 0)) return false;
    ++l->count;
    return true;
}

bool pragmaUrl(CompileContext* ctx, const Tok& name, const Tok& url) {
    ConstRef nameRef = 0, urlRef = 0;
    // Checked before the constants are made, so a duplicate name adds none.
    for (UrlDecl* u = ctx->urls; u; u = u->next) {
        if (u->nameLen == name.len && std::memcmp(u->name, name.text, static_cast<size_t>(name.len)) == 0)
            return fail(ctx, WMLS_ERR_DUPLICATE_URL);
    }
    if (!constName(ctx, name.text, name.len, name.kind, &nameRef)) return false;
    if (!constStringLiteral(ctx, url.text, url.len, &urlRef)) return false;
    auto* u = static_cast<UrlDecl*>(arenaAlloc(&ctx->unitArena, sizeof(UrlDecl)));
    if (!u) return fail(ctx, WMLS_ERR_MEMORY);
    u->name = name.text;  // the source copy lives as long as the compilation
    u->nameLen = name.len;
    u->url = urlRef;
    u->next = ctx->urls;
    ctx->urls = u;
    return true;
}

bool findUrl(CompileContext* ctx, const Tok& name, ConstRef* url) {
    for (UrlDecl* u = ctx->urls; u; u = u->next) {
        if (u->nameLen == name.len && std::memcmp(u->name, name.text, static_cast<size_t>(name.len)) == 0) {
            *url = u->url;
            return true;
        }
    }
    return fail(ctx, WMLS_ERR_UNDECLARED_URL);
}

// The puts are not checked one by one: a failed buffer ignores further writes, so the single
// bufValid test at the end covers them all.
bool writePragmaPool(CompileContext* ctx) {
    ByteBuffer* b = &ctx->pragmaPool;
    if (!bufInit(b, 50, 20)) return fail(ctx, WMLS_ERR_MEMORY);
    bufPutMb(b, static_cast<uint32_t>(ctx->pragmaCount));
    for (Pragma* p = ctx->pragmaHead; p; p = p->next) {
        bufPut8(b, static_cast<unsigned>(p->type));
        int n = p->type == kPragmaUserAgentScheme ? 3 : p->type == kPragmaUserAgent ? 2 : 1;
        for (int i = 0; i < n; ++i) bufPutMb(b, p->index[i]);
    }
    bufShrink(b);
    if (!bufValid(b)) return fail(ctx, WMLS_ERR_MEMORY);
    return true;
}

// The caller takes over the block when there is at least one complete entry. Otherwise the text of
// an unfinished entry may remain, and it is freed here. The count is left as it was.
char* releaseMetaList(MetaList* list) {
    char* d = list->count > 0 ? list->data : nullptr;
    if (!d) memFree(list->data);
    list->data = nullptr;
    list->used = list->capacity = 0;
    return d;
}

void freeMetaList(MetaList* list) {
    memFree(list->data);
    list->data = nullptr;
    list->used = list->capacity = 0;
}

}  // namespace tessaly
