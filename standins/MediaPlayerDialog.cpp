// Stand-in until the audio and media applications land: see
// MediaPlayerDialog.h.
#include "MediaPlayerDialog.h"

void* mm_player_delegApplication_Create(OocWord, void*) { return nullptr; }
