// Stand-in until the file management applications land: see FileDialogs.h.
#include "FileDialogs.h"

void* FileSaveDelegApplication_create(OocWord, void*) { return nullptr; }
void* FileSelectDelegApplication_create(OocWord, void*) { return nullptr; }
