#include "scr_str.h"

#include "rzx_mem_ujx.h"

void str_free(ScriptStr* s) { RZ_Mem_Free(s); }
