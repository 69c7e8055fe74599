#include "UISkin.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace uiskin {

// Key ids, vertex counts and bounding boxes in the order of the key table.
const std::array<KeyShape, kKeyCount> kKeys = {{
    {25, 27, 77, 194, 541, 602, "\xE2\x80\x94"},
    {26, 34, 333, 451, 535, 602, "\xE2\x80\x94"},
    {1, 23, 86, 181, 663, 734, "1"},
    {2, 24, 225, 304, 735, 783, "2"},
    {3, 22, 347, 443, 662, 731, "3"},
    {4, 28, 95, 194, 751, 814, "4"},
    {5, 25, 232, 296, 801, 850, "5"},
    {6, 29, 335, 434, 748, 813, "6"},
    {7, 28, 105, 201, 831, 888, "7"},
    {8, 25, 235, 293, 868, 911, "8"},
    {9, 27, 329, 424, 831, 887, "9"},
    {10, 25, 235, 293, 930, 979, "0"},
    {12, 22, 118, 205, 913, 958, "*"},
    {11, 23, 325, 412, 910, 958, "#"},
    {28, 19, 288, 324, 611, 661, "\xE2\x96\xB6"},
    {27, 19, 204, 240, 611, 661, "\xE2\x97\x80"},
    {23, 20, 227, 300, 575, 606, "\xE2\x96\xB2"},
    {24, 14, 223, 307, 664, 705, "\xE2\x96\xBC"},
    {14, 19, 131, 183, 616, 663, "\xE2\x9C\x86"},
    {15, 19, 342, 396, 616, 663, "C"},
}};

namespace {

// A rounded shape of `n` vertices filling the box: a superellipse of the
// given exponent, y counted upwards from the skin's bottom edge.
QPolygonF Superellipse(int n, double x0, double x1, double y0, double y1, double exponent) {
    const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    const double rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
    QPolygonF polygon;
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * i / n;
        const double c = std::cos(a), s = std::sin(a);
        const double px = cx + rx * std::copysign(std::pow(std::fabs(c), 2 / exponent), c);
        const double py = cy + ry * std::copysign(std::pow(std::fabs(s), 2 / exponent), s);
        polygon << QPointF(std::round(px), kSkinHeight - std::round(py));
    }
    return polygon;
}

QPainterPath WindowPath(const QPolygonF& table) {
    QPainterPath path;
    path.addPolygon(ToWindow(table, 1.0, 1.0));
    path.closeSubpath();
    return path;
}

}  // namespace

QPolygonF KeyPolygon(int entry) {
    const KeyShape& k = kKeys.at(static_cast<std::size_t>(entry));
    return Superellipse(k.vertices, k.x0, k.x1, k.y0, k.y1, 3.0);
}

QPolygonF SurroundPolygon() { return Superellipse(70, 120, 402, 216, 499, 12.0); }

QPolygonF ToWindow(const QPolygonF& table, double sx, double sy) {
    QPolygonF out;
    for (const QPointF& p : table) out << QPointF(p.x() * sx, (kSkinHeight - p.y()) * sy);
    return out;
}

QImage DrawSkin() {
    QImage skin(kSkinWidth, kSkinHeight, QImage::Format_RGB32);
    skin.fill(QColor(236, 238, 241));
    QPainter p(&skin);
    p.setRenderHint(QPainter::Antialiasing);

    // Body.
    QLinearGradient body(0, 0, kSkinWidth, 0);
    body.setColorAt(0.0, QColor(58, 64, 74));
    body.setColorAt(0.5, QColor(92, 100, 112));
    body.setColorAt(1.0, QColor(52, 58, 68));
    p.setPen(QPen(QColor(30, 33, 38), 4));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(10, 10, kSkinWidth - 20, kSkinHeight - 20), 90, 90);
    // Face plate.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(176, 182, 190));
    p.drawRoundedRect(QRectF(40, 520, kSkinWidth - 80, 500), 60, 60);

    // Earpiece and brand.
    p.setBrush(QColor(28, 30, 34));
    p.drawRoundedRect(QRectF(222, 70, 80, 12), 6, 6);
    QFont brand("DejaVu Sans", 30, QFont::Bold);
    brand.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    p.setFont(brand);
    p.setPen(QColor(226, 230, 236));
    p.drawText(QRectF(0, 110, kSkinWidth, 70), Qt::AlignCenter, "Velto");
    QFont model("DejaVu Sans", 14);
    p.setFont(model);
    p.setPen(QColor(196, 202, 210));
    p.drawText(QRectF(0, 500, kSkinWidth, 28), Qt::AlignCenter, "R740");

    // Display window and the glass around the LCD.
    p.setPen(QPen(QColor(18, 20, 24), 2));
    p.setBrush(QColor(96, 116, 138));
    p.drawPath(WindowPath(SurroundPolygon()));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(154, 176, 160));
    p.drawRect(QRect(kLcdLeft, kLcdTop, kLcdRight - kLcdLeft, kLcdBottom - kLcdTop));

    // Keys.
    QFont label("DejaVu Sans", 18, QFont::Bold);
    p.setFont(label);
    for (int i = 0; i < kKeyCount; ++i) {
        const QPainterPath path = WindowPath(KeyPolygon(i));
        QLinearGradient face(0, kKeys[i].y0, 0, kKeys[i].y1);
        face.setColorAt(0.0, QColor(238, 240, 243));
        face.setColorAt(1.0, QColor(196, 201, 208));
        p.setPen(QPen(QColor(70, 76, 86), 2));
        p.setBrush(face);
        p.drawPath(path);
        p.setPen(QColor(40, 44, 52));
        p.drawText(path.boundingRect(), Qt::AlignCenter, QString::fromUtf8(kKeys[i].label));
    }
    p.end();
    return skin;
}

}  // namespace uiskin
