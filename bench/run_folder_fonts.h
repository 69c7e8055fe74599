// The phone's fonts for a benchmark: read once from the language pack of the
// build's run folder (R740_RUN_DIR); a benchmark without them cannot run.
#pragma once

#include <cstdlib>

#include "SimConfig.h"
#include "font.h"

namespace bench {

inline void LoadRunFolderFonts() {
    static const bool loaded = [] {
        SimConfigSetProperty("rundir", R740_RUN_DIR "/");
        SimConfigSetProperty("language_pack", "mos_data.ppm");
        return font_load_all() > 0;
    }();
    if (!loaded) std::abort();
}

}  // namespace bench
