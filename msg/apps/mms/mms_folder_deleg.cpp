#include "mms_folder_deleg.h"

void* mms_folder_delegApplication_create(OocWord, void*) { return nullptr; }
