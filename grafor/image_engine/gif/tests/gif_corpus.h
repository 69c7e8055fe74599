// GIF files written at test time by giflib, giflib's own reading of them
// (DGifSlurp) as the oracle, and the frames an animation shows when its
// rasters are composed by the engine's disposal rules.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gif_corpus {

using Bytes = std::vector<std::uint8_t>;

struct Frame {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlaced = false;
    Bytes local_palette;  // R, G, B triples (a power of two of them); empty: none
    Bytes pixels;         // colour indexes, width * height, top row first
    bool control = false; // a graphic control extension before the frame
    int disposal = 0;
    int delay = 0;
    int transparent = -1;
    bool comment = false;        // a comment extension before the frame
    int comment_bytes = 0;       // its length (0: a short one)
    bool unknown_extension = false;  // an extension with an unknown label before the frame
};

struct Recipe {
    bool gif89 = true;
    int width = 0, height = 0;
    Bytes global_palette;  // empty: none
    int background = 0;
    int loops = -1;        // -1: no looping extension
    std::vector<Frame> frames;
};

// The file as giflib writes it.
Bytes encode(const Recipe& recipe);

// A frame of width x height at left, top, of a pattern of `colours` indexes.
Frame frame(int left, int top, int width, int height, int colours, int seed);
// A file of the given version and screen with a global palette of `colours`.
Recipe recipe(bool gif89, int width, int height, int colours, int seed, std::vector<Frame> frames);

// A palette of `count` colours, distinct and spread over the cube.
Bytes palette(int count, int seed);
// Indexes width * height in 0..colours-1, a pattern that compresses badly.
Bytes pattern(int width, int height, int colours, int seed);

// giflib's reading of a file.
struct FrameFacts {
    int left, top, width, height;
    bool interlaced;
    Bytes palette;  // the palette the frame uses
    Bytes raster;   // indexes, top row first
    bool control;
    int disposal, delay, transparent;
};
struct Slurped {
    bool ok = false;
    bool gif89 = false;
    int width = 0, height = 0;
    int background = 0;
    Bytes global_palette;
    int loops = -1;
    std::vector<FrameFacts> frames;
};
Slurped slurp(const Bytes& file);

// The 16-bit frames the engine shows for a file in a bitmap of the given
// size, type (8: a canvas filled with `key` first; 9) and a replay limit,
// as composed from giflib's rasters by the engine's rules; and the stops
// (frame delays, at least 15) it reports before each frame but the first.
struct Shown {
    std::vector<std::vector<std::uint16_t>> frames;
    std::vector<std::uintptr_t> stops;
};
Shown compose(const Slurped& gif, int bitmap_width, int bitmap_height, int type, std::uint16_t key,
              int replay_limit = 11);

// A file's frames that the engine shows, with the file's name for reports.
struct Named {
    std::string name;
    Bytes file;
    bool animation;  // shown in a type-8 canvas (else a type-9 bitmap)
};
// The corpus: stills and animations of both versions with global and local
// palettes, interlacing, transparency, disposals 1 to 3, loop counts, a
// frame outside the canvas, comment and unknown extensions.
std::vector<Named> corpus();
// A still whose code stream ends early, and its raster completed with index
// 0 (giflib refuses the file).
struct Truncated {
    Bytes file;
    Slurped facts;  // as giflib reads the complete frame, with the raster completed
};
Truncated early_end();

}  // namespace gif_corpus
