// The bytecode reader: reads and checks a compilation unit into the
// context's constant pool, function pool and extern names, applying the
// unit's access pragmas to the referring URL.
#pragma once

#include "rz_reader.h"
#include "scr_types.h"

bool RZ_ScriptReader_ReadUnit(RZ_Reader* reader, const RZ_Ucs2* referer, const RZ_Ucs2* unitUrl);
bool RZ_ScriptReader_ReadHeader(RZ_Reader* reader);
bool RZ_ScriptReader_ReadConstPool(RZ_Reader* reader);
bool RZ_ScriptReader_ReadPragmaPool(RZ_Reader* reader, const RZ_Ucs2* referer, const RZ_Ucs2* unitUrl);
bool RZ_ScriptReader_CheckAccess(RZ_Int32 pathIndex, RZ_Int32 domainIndex, const RZ_Ucs2* referer,
                                 const RZ_Ucs2* unitUrl);
bool RZ_ScriptReader_ReadFuncPool(RZ_Reader* reader);
bool RZ_ScriptReader_ReadFuncNames(RZ_Reader* reader, RZ_Uint8 functionCount);
RZ_Ucs2* RZ_ScriptReader_ReadFuncName(RZ_Reader* reader);
ScriptFunc* RZ_ScriptReader_ReadFunction(RZ_Reader* reader);

// The verifier: walks every function of the unit just read, instruction by
// instruction, before any of them runs. False with the interpreter error
// the faulty instruction would record, after logging the function pool
// message.
bool RZ_ScriptVerifier_VerifyUnit();
