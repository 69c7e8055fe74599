// The GIF image: GIF87a and GIF89a data decoded frame by frame into one
// screen-sized frame buffer that lives as long as the image. Transparent
// pixels leave what the previous frame drew, disposal 2 whitens the
// previous frame's rectangle, and every Draw decodes the frame it shows
// again from the kept data. On displays of fewer than 8 bits a pixel the
// frame comes out as a 1-bit picture through the ordered dither
// (rz_image_dither.h), otherwise as one RGB 3-3-2 byte a pixel.
#pragma once

#include "rz_image_abstract.h"

// What the decoder knows of the file and of the frame being decoded.
struct RZ_GIF_DecoderState_t {
    // Logical screen.
    RZ_Uint16 screenWidth;
    RZ_Uint16 screenHeight;
    RZ_Uint8 globalTableFlag;
    RZ_Uint8 colourResolution;
    RZ_Uint8 sortFlag;
    RZ_Uint8 globalTableSize;  // the table has 2^(size+1) entries
    RZ_Uint8 backgroundIndex;
    RZ_Uint8 aspectRatio;
    RZ_Uint8* globalTable;  // during a Draw only
    // The current image descriptor.
    RZ_Uint16 frameLeft;
    RZ_Uint16 frameTop;
    RZ_Uint16 frameWidth;
    RZ_Uint16 frameHeight;
    RZ_Uint8 localTableFlag;
    RZ_Uint8 interlaceFlag;
    RZ_Uint8 localSortFlag;
    RZ_Uint8 localTableSize;
    RZ_Uint8* localTable;  // during a Draw only
    // The last graphic control extension.
    RZ_Uint8 disposal;
    RZ_Uint8 userInput;
    RZ_Uint8 transparency;
    RZ_Uint16 delay;  // milliseconds
    RZ_Uint8 transparentIndex;
    // The picture.
    RZ_Uint8* frameBuffer;  // white when made
    RZ_Uint8 outputBits;    // 1 or 8, chosen by each Draw
    RZ_Uint8 bufferBits;    // what the frame buffer was made for
    RZ_Uint8 previousDisposal;
    RZ_Uint8 newFrame;    // the next frame's disposal step is due
    RZ_Uint8 rowsPacked;  // 1-bit rows are whole bytes
    const RZ_Uint8* dataEnd;
    const RZ_Uint8* palette;  // the colour table of the frame being decoded
    RZ_Uint16 paletteSize;    // bytes
};

// A read position that never passes its end.
struct RZ_GIF_Reader_t {
    const RZ_Uint8* at;
    const RZ_Uint8* end;
};

struct RZ_ImageCH_GIF_t {
    RZ_Image_AbstractImage_t super;
    RZ_GIF_DecoderState_t* state;  // owned
    const RZ_Uint8* firstFrame;    // where a pass starts: the data (set by Draw)
    const RZ_Uint8* current;       // where the frame shown is decoded from
    const RZ_Uint8* previous;      // current before the last Advance
    const RZ_Uint8* next;          // where decoding stopped after the last frame with a delay
    RZ_Uint8 frameCount;           // image descriptors, modulo 256
    RZ_Uint8 framesLeft;           // of the current pass
    RZ_Uint8* data;                // owned
    RZ_Uint32 length;
};
extern const RZ_Image_AbstractImage_Class_t RZ_ImageCH_GIF_Class;

// Construction arguments: the body buffer (RZ_Buffer*, whose data the image
// takes over), a pointer to the content-type code and the owner (both
// unused). 1; 0 for missing or malformed data; 10 without memory.
RZ_Status_t RZ_ImageCH_GIF_Construct(RZ_Object_t* object, va_list* args);
void RZ_ImageCH_GIF_Destruct(RZ_Object_t* object);
// The logical screen, depth 8; 0 without a decoder state.
RZ_Status_t RZ_ImageCH_GIF_GetSize(RZ_Image_AbstractImage_t* image, RZ_Image_Size_t* size);
// Decodes the current frame and draws it at the rectangle's corner; a frame
// that cannot be decoded draws the broken-image picture and stops the
// animation. 1, or 10 when memory runs out.
RZ_Status_t RZ_ImageCH_GIF_Draw(RZ_Image_AbstractImage_t* image, RZ_GDI_DC* dc, const RZ_GDI_Rectangle_t* rect);
// Steps to the next frame; at the end of a pass lowers the loop count and
// starts over, the last frame's rectangle white. 1.
RZ_Status_t RZ_ImageCH_GIF_Advance(RZ_Image_AbstractImage_t* image);

// ---- The decoder ----

// A new decoder state (zero, new-frame flag set) for data ending at `end`;
// null without memory. Freed with RZ_GIF_FreeState.
RZ_GIF_DecoderState_t* RZ_GIF_NewState(const RZ_Uint8* end);
void RZ_GIF_FreeState(RZ_GIF_DecoderState_t* state);

// Each reads at the reader and moves it on; 0 for malformed data or a read
// past the end.
RZ_Status_t RZ_GIF_ReadScreenDescriptor(RZ_GIF_Reader_t* reader, RZ_GIF_DecoderState_t* state);
RZ_Status_t RZ_GIF_ReadImageDescriptor(RZ_GIF_Reader_t* reader, RZ_GIF_DecoderState_t* state);
// After the extension's label.
RZ_Status_t RZ_GIF_ReadGraphicControl(RZ_GIF_Reader_t* reader, RZ_GIF_DecoderState_t* state);

// What the pre-scan finds in the whole file.
struct RZ_GIF_Scan_t {
    RZ_Uint8 frameCount;
    RZ_Uint16 lastDelay;  // milliseconds; 0: no graphic control
    RZ_Int32 loops;       // the NETSCAPE value; -1: none
};
// Reads the screen and walks every block to the trailer. 1; 0 when any read
// would pass the end or a block is malformed.
RZ_Status_t RZ_GIF_PreScan(const RZ_Uint8* data, RZ_Uint32 length, RZ_GIF_DecoderState_t* state,
                           RZ_GIF_Scan_t* scan);

// The output row of each decoded row of a frame of `height` rows.
void RZ_GIF_MakeRowTable(RZ_Uint16 height, RZ_Bool interlaced, RZ_Uint16* rows);

// Decodes the image's current frame (and the frames without a delay after
// it) into the frame buffer at the depth in state->outputBits. 1; 0 for a
// malformed frame; 10 without memory. The colour tables stay for the caller
// to free (RZ_GIF_FreeTables).
RZ_Status_t RZ_GIF_DecodeFrame(RZ_ImageCH_GIF_t* image);
void RZ_GIF_FreeTables(RZ_GIF_DecoderState_t* state);
// Whitens a rectangle of the frame buffer.
void RZ_GIF_FillWhite(RZ_GIF_DecoderState_t* state, RZ_Uint16 left, RZ_Uint16 top, RZ_Uint16 width,
                      RZ_Uint16 height);

// Where one frame's pixels go: called with the colour index of each pixel
// in the order the code stream gives them.
struct RZ_GIF_PixelSink_t {
    void (*put)(RZ_GIF_PixelSink_t* sink, RZ_Uint8 index);
};
// The LZW code stream at the reader (minimum code size byte, then the
// sub-blocks) into the sink; the reader ends after the block terminator.
// 1; 0 for a minimum code size outside 1 to 8, an impossible code, data
// that ends inside a code or a read past the end; 10 without memory.
RZ_Status_t RZ_GIF_LzwDecode(RZ_GIF_Reader_t* reader, RZ_GIF_PixelSink_t* sink);
