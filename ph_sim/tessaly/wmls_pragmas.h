// Variables of the current function, pragmas and the meta lists.
#pragma once

#include "wmls_context.h"

namespace tessaly {

bool declareParam(CompileContext* ctx, const Tok& name);
bool declareLocal(CompileContext* ctx, const Tok& name, int* index);
bool lookupVar(CompileContext* ctx, const Tok& name, int* index);
// The target of an assignment, ++ or --: true, false and invalid are refused.
bool lookupTarget(CompileContext* ctx, const Tok& name, int* index);

// Pragmas; string tokens carry their quotes.
bool pragmaAccess(CompileContext* ctx, const Tok* domain, const Tok* path);
bool pragmaUserAgent(CompileContext* ctx, const Tok& property, const Tok& content, const Tok* scheme);
bool pragmaMeta(CompileContext* ctx, bool httpEquiv, const Tok& property, const Tok& content, const Tok* scheme);
bool pragmaUrl(CompileContext* ctx, const Tok& name, const Tok& url);
// The URL constant of a declared script name.
bool findUrl(CompileContext* ctx, const Tok& name, ConstRef* url);

bool writePragmaPool(CompileContext* ctx);

// Hands a meta list to the caller (null when empty).
char* releaseMetaList(MetaList* list);
void freeMetaList(MetaList* list);

}  // namespace tessaly
