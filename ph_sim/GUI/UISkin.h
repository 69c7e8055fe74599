// The phone's skin: its size, the LCD rectangle, the 20 key polygons and the
// display surround, all in skin pixels, and the picture drawn from them.
#pragma once

#include <QImage>
#include <QPolygonF>
#include <QRect>

#include <array>

namespace uiskin {

constexpr int kSkinWidth = 524;
constexpr int kSkinHeight = 1068;
// Top-down skin coordinates (left, top, right, bottom).
constexpr int kLcdLeft = 134, kLcdTop = 228, kLcdRight = 390, kLcdBottom = 484;
constexpr double kLargeScaleX = 1.0, kLargeScaleY = 1.0;
constexpr int kKeyCount = 20;

struct KeyShape {
    int keyId;
    int vertices;
    int x0, x1, y0, y1;  // bounding box, top-down
    const char* label;
};
extern const std::array<KeyShape, kKeyCount> kKeys;

// A polygon as the tables hold it: vertex (x, y) with y counted upwards from
// the skin's bottom edge.
QPolygonF KeyPolygon(int entry);
QPolygonF SurroundPolygon();
// The polygon in window coordinates: (x × sx, (height − y) × sy).
QPolygonF ToWindow(const QPolygonF& table, double sx, double sy);

// The skin picture, kSkinWidth x kSkinHeight, RGB32.
QImage DrawSkin();

// Channel × f / 256, or 255 when channel × f reaches 65536.
inline unsigned ScaleChannel(unsigned channel, unsigned f) {
    const unsigned product = channel * f;
    return product < 65536 ? product / 256 : 255;
}
inline unsigned ScalePixel(unsigned rgb, unsigned f) {
    return 0xFF000000u | (ScaleChannel((rgb >> 16) & 0xFF, f) << 16) | (ScaleChannel((rgb >> 8) & 0xFF, f) << 8) |
           ScaleChannel(rgb & 0xFF, f);
}

}  // namespace uiskin
