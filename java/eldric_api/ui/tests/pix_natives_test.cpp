// Pixmaps, images and built-in pictures from Java: the pixmap natives, the
// accessors the graphics natives use, the decoding of image files the JDK's
// encoders write at test time, and ImageDatabase over the language pack's
// pictures.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gdi.h"
#include "kvm_image.h"
#include "pix_image_fuzz.h"
#include "pixmap_access.h"
#include "pixmap_internal.h"
#include "ui_natives.h"
#include "ui_natives_support.h"
#include "uilayout.h"
#include "vm_interface.h"

namespace pix_natives_test {

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// ---- Image files ----

// Writes the test images with the JDK's encoders, and beside each the
// pixels the JDK reads back from it (a line "width height", then a line a
// row of 0xAARRGGBB).
const char kImageGen[] = R"JAVA(
import java.awt.image.BufferedImage;
import java.io.File;
import java.io.PrintWriter;
import java.util.Random;
import javax.imageio.IIOImage;
import javax.imageio.ImageIO;
import javax.imageio.ImageWriteParam;
import javax.imageio.ImageWriter;
import javax.imageio.stream.FileImageOutputStream;

public class ImageGen {
    static void expect(File file, File out) throws Exception {
        BufferedImage back = ImageIO.read(file);
        try (PrintWriter w = new PrintWriter(out)) {
            w.println(back.getWidth() + " " + back.getHeight());
            for (int y = 0; y < back.getHeight(); ++y) {
                StringBuilder line = new StringBuilder();
                for (int x = 0; x < back.getWidth(); ++x) {
                    if (x > 0) line.append(' ');
                    line.append(String.format("%08x", back.getRGB(x, y)));
                }
                w.println(line);
            }
        }
    }

    public static void main(String[] args) throws Exception {
        File dir = new File(args[0]);
        // With alpha: a colour ramp across, alpha from 0 (top row) to 255
        // (bottom row).
        BufferedImage alpha = new BufferedImage(10, 7, BufferedImage.TYPE_INT_ARGB);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 10; ++x)
                alpha.setRGB(x, y, ((y * 255 / 6) << 24) | ((x * 28) << 16) | ((255 - x * 25) << 8) | (y * 40));
        ImageIO.write(alpha, "png", new File(dir, "alpha.png"));
        expect(new File(dir, "alpha.png"), new File(dir, "alpha.txt"));

        // Without alpha: diagonal stripes of primary and mixed colours.
        BufferedImage opaque = new BufferedImage(9, 5, BufferedImage.TYPE_INT_RGB);
        int[] colours = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0x808080, 0x123456, 0xFEDCBA, 0x7F7F00};
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 9; ++x) opaque.setRGB(x, y, colours[(x + y) % colours.length]);
        ImageIO.write(opaque, "png", new File(dir, "opaque.png"));
        expect(new File(dir, "opaque.png"), new File(dir, "opaque.txt"));

        // JPEG: a smooth ramp of a tinted grey at high quality (its colour
        // difference is the same everywhere, so that how a decoder
        // upsamples it does not count).
        BufferedImage photo = new BufferedImage(24, 16, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 24; ++x) {
                int v = 30 + x * 6 + y * 3;
                photo.setRGB(x, y, ((v + 40) << 16) | (v << 8) | (v + 20));
            }
        ImageWriter jpeg = ImageIO.getImageWritersByFormatName("jpeg").next();
        ImageWriteParam param = jpeg.getDefaultWriteParam();
        param.setCompressionMode(ImageWriteParam.MODE_EXPLICIT);
        param.setCompressionQuality(0.95f);
        try (FileImageOutputStream out = new FileImageOutputStream(new File(dir, "photo.jpg"))) {
            jpeg.setOutput(out);
            jpeg.write(null, new IIOImage(photo, null, null), param);
        }
        jpeg.dispose();
        expect(new File(dir, "photo.jpg"), new File(dir, "photo.txt"));

        // Noise that does not compress: an image file of some kilobytes.
        BufferedImage noise = new BufferedImage(24, 24, BufferedImage.TYPE_INT_RGB);
        Random random = new Random(83);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) noise.setRGB(x, y, random.nextInt(0x1000000));
        ImageIO.write(noise, "png", new File(dir, "noise.png"));
        expect(new File(dir, "noise.png"), new File(dir, "noise.txt"));
    }
}
)JAVA";

// A file that is missing or cannot be opened yields an empty vector, not an error. Callers rely on
// that: PixFuzzSeeds asserts that each file it read is not empty, and the dump test's comparison
// fails on an absent dump because the source image has bytes.
Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement. The
    // file is complete on disk before the caller goes on to read it or to treat it as present.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// Appends the most significant byte first, the order PNG uses for lengths and checksums: 3000
// (0x00000BB8) goes in as 00 00 0B B8.
void PutU32Be(Bytes& b, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<std::uint8_t>(v >> s));
}

// The PNG file grown to `size` bytes by a text chunk right after its
// header chunk, so that the image data stays at the end.
Bytes PadPng(const Bytes& png, std::size_t size) {
    // The 8-byte PNG signature, then the header chunk: 4 bytes of length, 4 of type, 13 of data
    // and 4 of checksum. The header chunk has to stay first in the file, so offset 33 is the
    // earliest place where another chunk may go.
    constexpr std::size_t kAfterHeader = 8 + 25;
    // A chunk costs 12 bytes beyond its data (length, type, checksum), so a 1800-byte file grown
    // to 3000 needs 1188 bytes of data. The caller must ask for at least 20 bytes more than the
    // file has: 12 for the chunk and 8 for the keyword with its zero byte. With less, the unsigned
    // subtraction wraps or the keyword is cut.
    const std::size_t data = size - png.size() - 12;
    Bytes chunk;
    PutU32Be(chunk, static_cast<std::uint32_t>(data));
    const std::string keyword = "Comment";
    for (char c : std::string("tEXt") + keyword) chunk.push_back(static_cast<std::uint8_t>(c));
    // A text chunk separates its keyword from the text with one zero byte. The filler appended
    // next is the text itself.
    chunk.push_back(0);
    // The 8 bytes already in front are the length and type fields, which the data length does not
    // count. Whatever the keyword and its zero byte leave of the data is filled with 'x'.
    chunk.resize(8 + data, 'x');
    // The checksum covers the type and the data but not the length field, hence the start at byte
    // 4. It has to be computed after the filler is in place and before the checksum itself is
    // appended, since the chunk's current size sets the range.
    PutU32Be(chunk, static_cast<std::uint32_t>(crc32(0, chunk.data() + 4, static_cast<uInt>(chunk.size() - 4))));
    Bytes out(png.begin(), png.begin() + kAfterHeader);
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + kAfterHeader, png.end());
    return out;
}

// ---- Java probes ----

const char kProbe[] = R"JAVA(
import com.velto.mid.impl.ujx.ui.ImageDatabase;
import com.velto.mid.impl.ujx.ui.gdi.Pixmap;
import javax.microedition.lcdui.Graphics;
import javax.microedition.lcdui.Image;

public class PixProbe extends ProbeSupport {
    // The accessors' view of a pixmap.
    static native int access(Pixmap p, int what);
    // A pixmap's fields: 0 width, 1 height, 2 dataType, 3 the length of
    // nativeData (-1 for null), 4 + i its element i (unsigned).
    static native int field(Pixmap p, int which);
    // Sets width (0), height (1), dataType (2), or nativeData to a new
    // array of `value` elements (3; null for a negative value).
    static native void setField(Pixmap p, int which, int value);
    // Copies elements of one pixmap's nativeData into another's.
    static native void copyData(Pixmap from, int at, Pixmap to, int into, int count);
    static native Pixmap pixmapOf(Image image);
    // Image's natives, reached without its checks.
    static native void detect(byte[] data, int offset, int length, int[] size);
    static native void decode(Image image, byte[] data, int offset, int length);

    static final String[] FILES = {"/alpha.png", "/opaque.png", "/photo.jpg", "/noise3000.png"};

    static String hex4(int v) {
        String s = Integer.toHexString(v & 0xFFFF);
        while (s.length() < 4) s = "0" + s;
        return s;
    }

    static int pixel(Pixmap p, int i) {
        return field(p, 6 + i);
    }

    // The pixel values of a pixmap of its own, each once in the order met.
    static String colours(Pixmap p) {
        StringBuffer out = new StringBuffer();
        int n = p.getWidth() * p.getHeight();
        for (int i = 0; i < n; ++i) {
            String h = hex4(pixel(p, i));
            if (out.toString().indexOf(h) < 0) out.append(out.length() == 0 ? "" : " ").append(h);
        }
        return out.toString();
    }

    static void say(int v) {
        System.out.println(v);
    }

    static byte[] read(String name) throws java.io.IOException {
        java.io.InputStream in = PixProbe.class.getResourceAsStream(name);
        java.io.ByteArrayOutputStream out = new java.io.ByteArrayOutputStream();
        byte[] b = new byte[256];
        int n;
        while ((n = in.read(b, 0, b.length)) > 0) out.write(b, 0, n);
        return out.toByteArray();
    }

    public static int emptyPixmaps() {
        Pixmap p = new Pixmap(0, 0, false);
        say(p.getWidth() + " " + p.getHeight() + " " + field(p, 3) + " " + p.getDisplayType() + " " + p.getDataType());
        Pixmap a = new Pixmap(3, 2, true);
        say(a.getWidth() + " " + a.getHeight() + " " + field(a, 3) + " " + a.getDisplayType() + " " + colours(a));
        Pixmap w = new Pixmap(0, 5, false);
        say(w.getWidth() + " " + w.getHeight());
        try {
            new Pixmap(-2, -3, false);
            say("made");
        } catch (IllegalArgumentException e) {
            say(name(e));
        }
        try {
            new Pixmap(30000, 30000, false);
            say("made");
        } catch (OutOfMemoryError e) {
            say(name(e));
        }
        Pixmap none = new Pixmap();
        try {
            none.getDisplayType();
            say("type");
        } catch (NullPointerException e) {
            say(name(e));
        }
        none.invert();
        none.setImageColor(0xFFFFFFFF);
        say("done");
        return 1;
    }

    public static int imageColours() {
        Pixmap a = new Pixmap(4, 3, true);
        a.setImageColor(0xFFFF0000);
        say(colours(a));
        a.setImageColor(0x80FF0000);
        say(colours(a));
        a.setImageColor(0x00FF0000);
        say(colours(a));
        a.setImageColor(0x11123456);
        say(colours(a));
        a.setImageColor(0x10FFFFFF);
        say(colours(a));
        Pixmap o = new Pixmap(4, 3, false);
        o.setImageColor(0x00F0E0D0);
        say(colours(o) + " " + o.getDisplayType());
        return 1;
    }

    public static int accessors() {
        Pixmap p = new Pixmap(4, 3, false);
        p.setImageColor(0x00FF00);
        say(access(p, 0) + " " + access(p, 1) + " " + access(p, 2) + " " + access(p, 3) + " " + access(p, 4) + " "
            + hex4(access(p, 7)) + " " + access(p, 5));
        Pixmap a = new Pixmap(2, 2, true);
        say(access(a, 2));
        // Sizes the array does not hold, a short array, kinds without pixels.
        setField(p, 0, 5);
        say(access(p, 1) + " " + access(p, 3) + " " + access(p, 6));
        setField(p, 0, 4);
        setField(p, 1, 4);
        say(access(p, 1));
        setField(p, 1, 0);
        say(access(p, 1));
        setField(p, 1, 3);
        say(access(p, 1));
        Pixmap keep = new Pixmap();
        setField(keep, 3, 8);
        copyData(p, 0, keep, 0, 8);
        setField(p, 3, 1);
        say(access(p, 1));
        setField(p, 3, 8);
        copyData(keep, 0, p, 0, 8);
        setField(p, 2, 1);
        say(access(p, 1));
        setField(p, 2, 2);
        say(access(p, 1) + " " + access(p, 5));
        setField(p, 2, 7);
        say(access(p, 1) + " " + access(p, 0));
        say(access(null, 0) + " " + access(null, 1) + " " + access(null, 5));
        return 1;
    }

    public static int systemPixmap() {
        Pixmap s = Pixmap.createSystemPixmap();
        say(s.getWidth() + " " + s.getHeight() + " " + s.getDataType() + " " + field(s, 3) + " " + s.getDisplayType());
        say(access(s, 1) + " " + access(s, 2) + " " + access(s, 3) + " " + access(s, 4));
        s.setImageColor(0x0000FF);
        // Other words with the system kind are no canvas.
        Pixmap fake = new Pixmap(2, 2, false);
        setField(fake, 2, 1);
        setField(fake, 3, 8);
        say(access(fake, 1) + " " + access(s.copy(), 1) + " " + (s.copy() == s));
        return 1;
    }

    public static int decodeFile(int n) throws java.io.IOException {
        Image image = Image.createImage(FILES[n]);
        Pixmap p = pixmapOf(image);
        say(image.getWidth() + " " + image.getHeight() + " " + image.isMutable() + " " + p.getDisplayType());
        for (int y = 0; y < p.getHeight(); ++y) {
            StringBuffer row = new StringBuffer();
            for (int x = 0; x < p.getWidth(); ++x)
                row.append(x == 0 ? "" : " ").append(hex4(pixel(p, y * p.getWidth() + x)));
            say(row.toString());
        }
        return 1;
    }

    public static int badData() throws java.io.IOException {
        byte[] garbage = {1, 2, 3};
        int[] size = {5, 5};
        try {
            detect(garbage, 0, 3, size);
            say("detected");
        } catch (IllegalArgumentException e) {
            say(name(e) + " " + size[0] + " " + size[1]);
        }
        byte[] png = read("/opaque.png");
        detect(png, 0, png.length, size);
        say(size[0] + " " + size[1]);
        String[] cases = {"garbage", "half", "shifted", "empty", "before", "beyond", "null", "detect-beyond",
                          "detect-short", "detect-null", "decode-beyond", "decode-null"};
        for (int i = 0; i < cases.length; ++i) {
            try {
                switch (i) {
                case 0: Image.createImage(garbage, 0, 3); break;
                case 1: Image.createImage(png, 0, png.length / 2); break;
                case 2: Image.createImage(png, 1, png.length - 1); break;
                case 3: Image.createImage(png, 0, 0); break;
                case 4: Image.createImage(png, -1, 3); break;
                case 5: Image.createImage(png, 0, png.length + 1); break;
                case 6: Image.createImage(null, 0, 0); break;
                case 7: detect(png, 10, png.length, size); break;
                case 8: detect(png, 0, png.length, new int[1]); break;
                case 9: detect(null, 0, 0, size); break;
                case 10: decode(Image.createImage(9, 5), png, -1, png.length); break;
                default: decode(Image.createImage(9, 5), null, 0, 1); break;
                }
                say(cases[i] + " made");
            } catch (RuntimeException e) {
                say(cases[i] + " " + name(e));
            }
        }
        // A decode into an image whose pixmap is smaller than the file's
        // image stays inside its pixels.
        Image small = Image.createImage(2, 2);
        try {
            decode(small, png, 0, png.length);
            say("small " + colours(pixmapOf(small)));
        } catch (IllegalArgumentException e) {
            say("small " + name(e));
        }
        try {
            Image.createImage("/missing.png");
            say("found");
        } catch (java.io.IOException e) {
            say(name(e));
        }
        try {
            Image.createImage("/alpha.txt");
            say("decoded");
        } catch (java.io.IOException e) {
            say(name(e));
        }
        return 1;
    }

    public static int mutableImages() {
        Image m = Image.createImage(5, 4);
        Pixmap mp = pixmapOf(m);
        say(m.isMutable() + " " + m.getWidth() + " " + m.getHeight() + " " + mp.getDisplayType() + " " + colours(mp));
        Image c = Image.createImage(m);
        mp.setImageColor(0);
        Pixmap cp = pixmapOf(c);
        say(c.isMutable() + " " + c.getWidth() + " " + c.getHeight() + " " + colours(cp) + " " + colours(mp));
        say(String.valueOf(Image.createImage(c) == c));
        // Drawing into a mutable image; an immutable one has no Graphics.
        Image d = Image.createImage(4, 3);
        Graphics g = d.getGraphics();
        g.setColor(0x0000FF);
        g.fillRect(1, 1, 2, 1);
        say(colours(pixmapOf(d)) + " " + hex4(pixel(pixmapOf(d), 5)) + " " + hex4(pixel(pixmapOf(d), 7)));
        try {
            c.getGraphics();
            say("graphics");
        } catch (IllegalStateException e) {
            say(name(e));
        }
        String[] sizes = {"0x5", "5x0", "-1x5"};
        int[][] wh = {{0, 5}, {5, 0}, {-1, 5}};
        for (int i = 0; i < wh.length; ++i) {
            try {
                Image.createImage(wh[i][0], wh[i][1]);
                say(sizes[i] + " made");
            } catch (IllegalArgumentException e) {
                say(sizes[i] + " " + name(e));
            }
        }
        return 1;
    }

    public static int database() {
        int[] dims = new int[2];
        for (int i = 0; i < ImageDatabase.IMAGE_COUNT; ++i) {
            Image image = Image.createImage(1, 1);
            int found = ImageDatabase.getImageData(i, image);
            Pixmap p = pixmapOf(image);
            int sized = ImageDatabase.getImageDimensions(i, dims);
            say(i + " " + found + " " + image.isMutable() + " " + p.getDataType() + " " + p.getDisplayType() + " "
                + image.getWidth() + "x" + image.getHeight() + " " + sized + " " + dims[0] + "x" + dims[1] + " "
                + access(p, 5) + " " + access(p, 1));
        }
        int[] outside = {11, -1, 1000};
        for (int k = 0; k < outside.length; ++k) {
            Image image = Image.createImage(1, 1);
            dims[0] = 7;
            int found = ImageDatabase.getImageData(outside[k], image);
            Pixmap p = pixmapOf(image);
            say(outside[k] + " " + found + " " + image.isMutable() + " " + p.getDataType() + " " + image.getWidth()
                + " " + ImageDatabase.getImageDimensions(outside[k], dims) + " " + dims[0] + " "
                + (ImageDatabase.getImage(outside[k]) == null));
        }
        Image star = ImageDatabase.getImage(2);
        say(star.getWidth() + " " + star.isMutable() + " " + (Image.createImage(star) == star));
        // One picture's resource with another's mask, a mask as the
        // resource, and an array too short for the handles.
        Pixmap a = pixmapOf(ImageDatabase.getImage(0));
        Pixmap b = pixmapOf(ImageDatabase.getImage(1));
        Pixmap mixed = new Pixmap();
        setField(mixed, 2, 2);
        setField(mixed, 3, 6);
        copyData(a, 0, mixed, 0, 2);
        copyData(b, 2, mixed, 2, 2);
        say(access(mixed, 5) + " " + access(a, 5));
        copyData(b, 2, mixed, 0, 2);
        say(access(mixed, 5));
        setField(mixed, 3, 3);
        say(access(mixed, 5));
        try {
            ImageDatabase.getImageDimensions(0, null);
            say("no");
        } catch (NullPointerException e) {
            say(name(e));
        }
        try {
            ImageDatabase.getImageData(0, null);
            say("no");
        } catch (NullPointerException e) {
            say(name(e));
        }
        return 1;
    }
}
)JAVA";

// ---- The test's native: the accessors' view ----

std::vector<std::uint32_t> g_fed;
// Records the length of each piece the decoder is fed. The observer is set as a plain function,
// which cannot carry state of its own, so the lengths go into a global that a test must clear
// before its run.
void Fed(std::uint32_t length) { g_fed.push_back(length); }

// access(Pixmap, what): 0 the kind; 1 whether it has a buffer; 2 its type;
// 3 and 4 the GDI_PIXMAP's width and height (-1 for none); 5 the picture:
// 1 a resource, +2 a mask (-1 for none); 6 the display record's width (-1
// for none); 7 the first pixel.
void Access(kvm::NativeCall&) {
    const std::int32_t what = kvm::vm_pop_int();
    const kvm::Ref p = kvm::vm_pop_ref();
    std::int32_t v = 0;
    std::uint8_t type = 0;
    eldric_ui::PixmapPalette palette{};
    switch (what) {
    case 0: v = eldric_ui::pixmap_data_type_get(p); break;
    case 1: v = eldric_ui::pixmap_buffer_get(p, &type, &palette) != nullptr; break;
    // Only the type written through the pointer matters here; the buffer is ignored. When the
    // pixmap has no pixels the probe prints 0, as the system pixmap without a bridge shows.
    case 2: eldric_ui::pixmap_buffer_get(p, &type, &palette); v = type; break;
    case 3:
    case 4: {
        const GDI_PIXMAP* g = eldric_ui::pixmap_gdi_get(p, &palette);
        v = g ? (what == 3 ? g->width : g->height) : -1;
        break;
    }
    case 5: {
        eldric_ui::PixmapResource r{};
        // The two flags add up: 1 is a resource alone, 3 a resource with its mask. A pixmap that
        // the accessor refuses gives -1, which no combination of flags can produce.
        v = eldric_ui::pixmap_resource_get(p, &r) ? (r.image ? 1 : 0) | (r.mask ? 2 : 0) : -1;
        break;
    }
    case 6: {
        GDI_DISPLAY d{};
        v = eldric_ui::pixmap_display_get(p, &d) ? d.width : -1;
        break;
    }
    case 7: {
        const std::uint8_t* b = eldric_ui::pixmap_buffer_get(p, &type, &palette);
        // A pixel is two bytes, low byte first. Pure green in a 4-bit-per-component pixmap is
        // stored as F0 00 and comes back as 0x00F0.
        v = b ? b[0] | b[1] << 8 : -1;
        break;
    }
    default: break;
    }
    kvm::vm_push_int(v);
}

using eldric_ui::pixmap_detail::Fields;
using eldric_ui::pixmap_detail::Load;
using eldric_ui::pixmap_detail::Store;

// Maps the probe's field numbers to byte offsets in the Java object. Anything other than 0, 1 or 2
// means nativeData, so Field, SetField and CopyData pass 3 for the array.
std::uintptr_t FieldOffset(int which) {
    const eldric_ui::pixmap_detail::Layout* l = Fields();
    return which == 0 ? l->width : which == 1 ? l->height : which == 2 ? l->data_type : l->native_data;
}

void Field(kvm::NativeCall&) {
    const std::int32_t which = kvm::vm_pop_int();
    const kvm::Ref p = kvm::vm_pop_ref();
    std::int32_t v = -1;
    if (which < 3) {
        // The slot is narrowed to 16 bits and widened with its sign, so a negative short comes out
        // negative. SetField stores these fields the same way round.
        v = static_cast<std::int16_t>(Load(p, FieldOffset(which)));
    } else if (const kvm::Ref data = Load(p, FieldOffset(3))) {
        // Reached only for a non-null array. A null nativeData leaves v at -1, which is how the
        // probe tells null from an array of length 0.
        const std::uint32_t n = kvm::vm_array_length(data);
        if (which == 3) v = static_cast<std::int32_t>(n);
        else if (static_cast<std::uint32_t>(which - 4) < n) {
            // Copied into an unsigned 16-bit value, so a pixel of 0xFFFF reads as 65535 and cannot
            // be confused with the -1 for an index past the end. The Java helper pixel(p, i) asks
            // for field 6 + i, which is element i + 2: the pixels start after two leading
            // elements.
            std::uint16_t e;
            std::memcpy(&e, kvm::vm_array_elements(data) + 2 * (which - 4), 2);
            v = e;
        }
    }
    kvm::vm_push_int(v);
}

void SetField(kvm::NativeCall&) {
    const std::int32_t value = kvm::vm_pop_int();
    const std::int32_t which = kvm::vm_pop_int();
    kvm::Ref p = kvm::vm_pop_ref();
    // The fields are set directly, with none of the Pixmap constructor's checks, so that a probe
    // can make a size or kind that contradicts the array. The value is cut to a signed 16-bit
    // number first.
    if (which < 3) return Store(p, FieldOffset(which), static_cast<std::uint32_t>(static_cast<std::int16_t>(value)));
    kvm::Ref array = 0;
    // A negative value skips the allocation and stores a null reference. Zero is a real array with
    // no elements.
    if (value >= 0) {
        const std::size_t roots = kvm::vm_temp_root_count();
        kvm::vm_temp_root_reserve(1);
        // Making the array can run the collector, and RunProbe asks for a collection at every
        // allocation. The pixmap has been popped off the VM stack, so it is registered as a root
        // by address for that time, and p is used afterwards as the variable then stands. Without
        // this the Store below could write through a stale reference.
        kvm::vm_temp_root_push(&p);
        array = kvm::vm_array_new(kvm::vm_primitive_array_class_get('S'), value);
        // Puts the root count back to what it was on entry. This has to happen before the function
        // returns, because the registered address is that of a local variable.
        kvm::vm_temp_root_restore(roots);
    }
    Store(p, FieldOffset(3), array);
}

// Positions and count are in elements of two bytes: copyData(b, 2, mixed, 2, 2) copies bytes 4 to
// 7. There are no checks for null arrays or ranges, and the copy does not allow overlap, so the
// probe's Java code must pass two different arrays and stay inside both.
void CopyData(kvm::NativeCall&) {
    const std::int32_t count = kvm::vm_pop_int();
    const std::int32_t into = kvm::vm_pop_int();
    const kvm::Ref to = kvm::vm_pop_ref();
    const std::int32_t at = kvm::vm_pop_int();
    const kvm::Ref from = kvm::vm_pop_ref();
    std::memcpy(kvm::vm_array_elements(Load(to, FieldOffset(3))) + 2 * into,
                kvm::vm_array_elements(Load(from, FieldOffset(3))) + 2 * at, 2 * static_cast<std::size_t>(count));
}

// Reads the Image's own `pixmap` reference, not a copy, so what a probe does to the returned
// Pixmap shows in the image. The field is looked up by name and type together; if either changes
// in the Java class, the lookup here has to follow.
void PixmapOf(kvm::NativeCall&) {
    const kvm::Ref image = kvm::vm_pop_ref();
    kvm::ClassInfo* c = kvm::vm_class_get("javax/microedition/lcdui/Image");
    const kvm::FieldRecord* f =
        kvm::vm_field_lookup(c, kvm::vm_name_type_key_get("pixmap", "Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;"));
    kvm::vm_push_ref(Load(image, kvm::vm_field_location(f)));
}

// Each descriptor must agree with the native declared in PixProbe and with the pops in its
// function. The last two entries bind the engine's own image natives to the probe class, so that
// badData can hand them ranges and nulls that Image.createImage might stop earlier.
const kvm::NativeMethod kProbeMethods[] = {
    {"access", "(Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;I)I", Access},
    {"field", "(Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;I)I", Field},
    {"setField", "(Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;II)V", SetField},
    {"copyData", "(Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;ILcom/velto/mid/impl/ujx/ui/gdi/Pixmap;II)V", CopyData},
    {"pixmapOf", "(Ljavax/microedition/lcdui/Image;)Lcom/velto/mid/impl/ujx/ui/gdi/Pixmap;", PixmapOf},
    {"detect", "([BII[I)V", eldric_ui::pixmap_detail::ImageDetectSize},
    {"decode", "(Ljavax/microedition/lcdui/Image;[BII)V", eldric_ui::pixmap_detail::ImageDecode},
};
// The class name has to match the system class that RunProbe registers, since the natives are
// bound to it by name. The count follows the array, so a new entry needs no change here.
const kvm::NativeTable kProbeNatives = {"PixProbe", kProbeMethods, sizeof kProbeMethods / sizeof kProbeMethods[0]};

// The probes' classes with the image files beside them (made once).
const std::string& Classes() {
    // Runs once per process and keeps its result, including a failure: an empty string stays empty
    // for all later tests, and each then stops in SetUp instead of compiling again.
    static const std::string classes = [] {
        const std::string dir = ui_test::CompileJava({{"PixProbe", kProbe}, ui_test::kProbeSupport});
        if (dir.empty()) return dir;
        // noise3000.png is written last, after the generator has succeeded, so its presence means
        // that the other images and their text files are there too. Any new image must be written
        // before it, or this check would pass without it; a folder filled earlier would also need
        // the generator run again.
        if (!fs::exists(fs::path(dir) / "noise3000.png")) {
            // The generator's source goes into the parent folder, not among the classes and images
            // that the probes see on their class path.
            const fs::path gen = fs::path(dir).parent_path() / "ImageGen.java";
            std::ofstream(gen) << kImageGen;
            // The JDK's java launcher compiles and runs a single source file in one step. The
            // class folder becomes args[0], where the generator writes the images and their pixel
            // texts.
            const std::string command = std::string(R740_JDK_BIN) + "/java " + gen.string() + " " + dir;
            // An exception that leaves the generator's main gives a non-zero exit status, so a
            // half-written set of images ends as an empty path and not as a folder to test with.
            if (std::system(command.c_str()) != 0) return std::string();
            // Only the file is padded, not the picture: the added text chunk leaves the pixels
            // alone, so noise.txt, made from the unpadded file, stays the right expectation for
            // the 3000-byte one.
            WriteBytes(fs::path(dir) / "noise3000.png", PadPng(ReadBytes(fs::path(dir) / "noise.png"), 3000));
        }
        return dir;
    }();
    return classes;
}

// Runs PixProbe.method, the probe a class of the image (so that its
// natives bind) and its folder with the image files on the class path.
ui_test::JavaRun RunProbe(const std::string& method, const std::vector<std::uint32_t>& args) {
    // The run options hold a bare pointer to these bytes, so the vector has to live until
    // RunStatic returns.
    const Bytes probe = ReadBytes(fs::path(Classes()) / "PixProbe.class");
    ui_test::RunOptions o;
    // A collection at every allocation makes a reference that some native forgot to root go wrong
    // in nearly any probe, instead of once in a while.
    o.collect_every_allocation = true;
    o.args = args;
    o.system_classes.push_back({"PixProbe", probe.data(), static_cast<std::uint32_t>(probe.size())});
    o.natives.push_back(&kProbeNatives);
    // The descriptor is chosen from the arguments alone: none means ()I, otherwise (I)I. A probe
    // method can therefore take no argument or a single int and must return an int; another shape
    // needs a change here.
    return ui_test::RunStatic(Classes(), "PixProbe", method, args.empty() ? "()I" : "(I)I", o);
}

class PixNatives : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // folder and its files without checking again.
    void SetUp() override { ASSERT_FALSE(Classes().empty()); }

    // Static because most of the tests call it from lambdas that capture nothing and so have no
    // test object at hand.
    static ui_test::JavaRun Run(const std::string& method, std::vector<std::uint32_t> args = {}) {
        return RunProbe(method, args);
    }
};

using Lines = std::vector<std::string>;

TEST_F(PixNatives, EmptyPixmapsTakeTheLcdsSizeAndType) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("emptyPixmaps");
        ASSERT_TRUE(r.finished()) << r;
        // A side of 0 is replaced by the LCD's 128, each side on its own, so 0 by 5 becomes 128 by
        // 5. The array has two elements before the pixels: 128 * 128 + 2 = 16386 and 3 * 2 + 2 =
        // 8. Display type 8 is without alpha, 9 with it. On a Pixmap made without a size,
        // getDisplayType throws, while invert and setImageColor pass quietly, which "done" shows.
        EXPECT_EQ(r.lines, (Lines{"128 128 16386 8 0", "3 2 8 9 0000", "128 5", "IllegalArgumentException",
                                  "OutOfMemoryError", "NullPointerException", "done"}))
            << r;
    }), 0);
}

TEST_F(PixNatives, ImageColourFillsWithAlphaNibbles) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("imageColours");
        ASSERT_TRUE(r.finished()) << r;
        // Alpha 255 opaque, 128 nibble 7, 0 clears, 17 nibble 1, 16 clears;
        // without alpha the colour alone (the nearest of the LCD's).
        EXPECT_EQ(r.lines, (Lines{"ff00", "7f00", "0000", "1135", "0000", "0edc 8"})) << r;
    }), 0);
}

TEST_F(PixNatives, AccessorsCheckTheArrayAgainstTheSize) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("accessors");
        ASSERT_TRUE(r.finished()) << r;
        // The 4 by 3 pixmap has 2 + 12 = 14 elements. Width 5 would need 17 and height 4 would
        // need 18, so both lose the buffer; height 0 is refused too, and restoring 3 brings it
        // back. Then come a one-element array, kind 1 with words that are no canvas, kind 2
        // without a picture and an unknown kind 7: no buffer for any of them, though the kind
        // itself is still reported. A null pixmap has kind -1.
        EXPECT_EQ(r.lines, (Lines{"0 1 8 4 3 00f0 -1", "9", "0 -1 -1", "0", "0", "1", "0", "0", "0 -1", "0 7",
                                  "-1 0 -1"}))
            << r;
    }), 0);
}

TEST_F(PixNatives, SystemPixmapIsTheBridgesCanvas) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        // The bridge has to be up before the probe runs and stay up after it, because the canvas
        // is read again below. Its zone starts at row 10 and is 100 rows high on a canvas of 128.
        const ui_test::BridgeOnLcd bridge({0, 10, 128, 100});
        ASSERT_TRUE(bridge.ok());
        const ui_test::JavaRun r = Run("systemPixmap");
        ASSERT_TRUE(r.finished()) << r;
        // The zone's size; the canvas's rows and size for drawing.
        EXPECT_EQ(r.lines, (Lines{"128 100 1 8 8", "1 8 128 128", "0 1 true"})) << r;
        const GDI_DISPLAY* canvas = bridge.canvas();
        ASSERT_NE(canvas, nullptr);
        const std::uint16_t first = static_cast<std::uint16_t>(canvas->pixels[0] | canvas->pixels[1] << 8);
        // Byte offset of the last pixel, two bytes each: 2 * 128 * 128 - 2 = 32766. That pixel is
        // in row 127, below the zone, and the first is in row 0, above it, so the two checks show
        // that setImageColor fills the whole canvas and not just the zone.
        const std::size_t last = 2u * canvas->width * canvas->height - 2;
        const std::uint16_t end = static_cast<std::uint16_t>(canvas->pixels[last] | canvas->pixels[last + 1] << 8);
        EXPECT_EQ(first, 0x000F);
        EXPECT_EQ(end, 0x000F);
    }), 0);
}

TEST_F(PixNatives, SystemPixmapWithoutBridgeHasNoPixels) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("systemPixmap");
        ASSERT_TRUE(r.finished()) << r;
        // Only the first two lines are held to fixed values. The count is asserted before they are
        // indexed, and the finished() check above still demands that the rest of the probe, a fill
        // with no pixels included, runs to its end.
        ASSERT_GE(r.lines.size(), 2u) << r;
        EXPECT_EQ(r.lines[0], "0 0 1 8 0");
        EXPECT_EQ(r.lines[1], "0 0 -1 -1");
    }), 0);
}

// ---- Decoding ----

struct Expected {
    // A text file that cannot be read leaves the size at 0 by 0 and the list empty. ExpectPixels
    // then expects a single line and fails on its count for any decoded image.
    int width = 0, height = 0;
    std::vector<std::uint32_t> argb;
};

// Reads the pixels as one flat list and drops the line breaks, so the pixel at (x, y) is element y
// * width + x. The words are eight hex digits with the alpha on top, which is why they are parsed
// as unsigned.
Expected ReadExpected(const std::string& name) {
    Expected e;
    std::ifstream in(fs::path(Classes()) / name);
    in >> e.width >> e.height;
    std::string word;
    while (in >> word) e.argb.push_back(static_cast<std::uint32_t>(std::stoul(word, nullptr, 16)));
    return e;
}

// The decoded rows against the JDK's reading of the same file: the engine
// keeps the top four bits of each 8-bit component, within `tolerance`; a
// pixel with an alpha of 0 counts by its alpha only.
void ExpectPixels(const ui_test::JavaRun& r, const std::string& expected, int tolerance) {
    const Expected e = ReadExpected(expected);
    // One line for the size and one per row. This has to be fatal, because the loop below indexes
    // the lines by the expected height.
    ASSERT_EQ(r.lines.size(), static_cast<std::size_t>(1 + e.height)) << r;
    // Decoded images are immutable and have display type 9, the kind with alpha, even when the
    // file has none.
    EXPECT_EQ(r.lines[0], std::to_string(e.width) + " " + std::to_string(e.height) + " false 9");
    int differences = 0, worst = 0;
    for (int y = 0; y < e.height; ++y) {
        std::istringstream row(r.lines[1 + static_cast<std::size_t>(y)]);
        for (int x = 0; x < e.width; ++x) {
            std::string word;
            row >> word;
            const std::uint32_t got = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
            const std::uint32_t want = e.argb[static_cast<std::size_t>(y * e.width + x)];
            // Compares the top nibble of each: bits 12 to 15 of the 16-bit pixel with bits 28 to
            // 31 of the JDK's. The tolerance does not apply to alpha. The seven rows of alpha.png
            // have alphas 0, 42, 85, 127, 170, 212 and 255, so their nibbles are 0, 2, 5, 7, a, d
            // and f.
            EXPECT_EQ(got >> 12, want >> 28) << "alpha at " << x << "," << y;
            if (want >> 28 == 0) continue;
            for (int c = 0; c < 3; ++c) {
                // For red, green and blue the decoded pixel is shifted by 8, 4 and 0, and the
                // JDK's by 20, 12 and 4, which picks the high nibble of each byte. 0xFF123456 thus
                // wants 1, 3 and 5, and a pixel of f135 matches it exactly.
                const int g4 = static_cast<int>(got >> (8 - 4 * c)) & 0xF;
                const int w4 = static_cast<int>(want >> (20 - 8 * c)) & 0xF;
                if (g4 != w4) ++differences;
                worst = std::max(worst, std::abs(g4 - w4));
                EXPECT_LE(std::abs(g4 - w4), tolerance)
                    << "component " << c << " at " << x << "," << y << ": " << word << " for " << std::hex << want;
            }
        }
    }
    ::testing::Test::RecordProperty("differences", differences);
    ::testing::Test::RecordProperty("worst", worst);
}

TEST_F(PixNatives, PngWithAlphaDecodesWithItsAlpha) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("decodeFile", {0});
        ASSERT_TRUE(r.finished()) << r;
        // PNG keeps its pixels exactly, so no component may be off by even one step. The top row,
        // with alpha 0, is compared by alpha alone.
        ExpectPixels(r, "alpha.txt", 0);
    }), 0);
}

TEST_F(PixNatives, PngWithoutAlphaDecodesOpaque) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("decodeFile", {1});
        ASSERT_TRUE(r.finished()) << r;
        // The JDK reports an alpha of 255 for a file without alpha, so each decoded pixel must
        // carry the alpha nibble f.
        ExpectPixels(r, "opaque.txt", 0);
    }), 0);
}

// The JPEG decoder's own tests hold it to libjpeg-turbo (the JDK's files
// among them); here the file reaches the image: its size, opaque, its
// colours near the JDK's reading. Near, not equal: a JPEG decode to a
// bitmap runs the output stage's automatic levels, which stretch this
// low-contrast ramp by several steps of 16.
TEST_F(PixNatives, JpegDecodesNearTheJdksReading) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("decodeFile", {2});
        ASSERT_TRUE(r.finished()) << r;
        // Six steps of the 4-bit scale, each worth 16 of the 8-bit one. Size and alpha still have
        // to match exactly.
        ExpectPixels(r, "photo.txt", 6);
    }), 0);
}

TEST_F(PixNatives, LongImageIsFedInChunksOf1024) {
    // The chunk lengths checked below hold only for this size, so a generator that gave another
    // one stops the test here with a clear cause.
    ASSERT_EQ(fs::file_size(fs::path(Classes()) / "noise3000.png"), 3000u);
    EXPECT_EQ(ui_test::RunOnPhone([] {
        g_fed.clear();
        // The observer is set for this one run and removed before the first assertion, which could
        // leave the lambda early and keep it in place.
        pixmap_decode_feed_observer_set(Fed);
        const ui_test::JavaRun r = Run("decodeFile", {3});
        pixmap_decode_feed_observer_set(nullptr);
        ASSERT_TRUE(r.finished()) << r;
        // 1024 + 1024 + 952 = 3000: two full chunks and the remainder, with nothing fed twice.
        // PadPng keeps the pixel data near the end of the file, so a lost last chunk would also
        // show in the pixel check that follows.
        EXPECT_EQ(g_fed, (std::vector<std::uint32_t>{1024, 1024, 952}));
        ExpectPixels(r, "noise.txt", 0);
    }), 0);
}

TEST_F(PixNatives, BadImageDataThrows) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("badData");
        ASSERT_TRUE(r.finished()) << r;
        // The first line shows that a failed detection clears the caller's {5, 5} to 0 0. The
        // small image is 2 by 2 and gets the four corners of the 9 by 5 stripes: colours 0, 8, 4
        // and (8 + 4) % 9 = 3, that is ff00, f770, f000 and ffff. For a named resource, both a
        // missing file and one that is no image end in IOException, while byte arrays with bad
        // data give IllegalArgumentException.
        EXPECT_EQ(r.lines, (Lines{"IllegalArgumentException 0 0", "9 5", "garbage IllegalArgumentException",
                                  "half IllegalArgumentException", "shifted IllegalArgumentException",
                                  "empty IllegalArgumentException", "before ArrayIndexOutOfBoundsException",
                                  "beyond ArrayIndexOutOfBoundsException", "null NullPointerException",
                                  "detect-beyond ArrayIndexOutOfBoundsException",
                                  "detect-short ArrayIndexOutOfBoundsException", "detect-null NullPointerException",
                                  "decode-beyond ArrayIndexOutOfBoundsException", "decode-null NullPointerException",
                                  "small ff00 f770 f000 ffff", "IOException", "IOException"}))
            << r;
    }), 0);
}

TEST_F(PixNatives, DumpWritesEveryDecodedImage) {
    // The process id keeps two test runs at the same time out of each other's folder. Leftovers
    // under the same name are removed first, since an old 00002.png would fail the last check.
    const fs::path folder = fs::temp_directory_path() / ("pix_dump_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        // The dumps are written to the current directory under running numbers, so the directory
        // has to change before the first decode.
        ASSERT_EQ(::chdir(folder.c_str()), 0);
        ::setenv("TRELL_ELDRIC_PNG_DUMP", "1", 1);
        const ui_test::JavaRun first = Run("decodeFile", {1});
        const ui_test::JavaRun second = Run("decodeFile", {2});
        ASSERT_TRUE(first.finished() && second.finished()) << first << second;
    }), 0);
    // The dump holds the bytes of the image file as they were given to the decoder, not a new
    // encoding of the pixels. The second one is therefore a JPEG despite its .png name.
    EXPECT_EQ(ReadBytes(folder / "00000.png"), ReadBytes(fs::path(Classes()) / "opaque.png"));
    EXPECT_EQ(ReadBytes(folder / "00001.png"), ReadBytes(fs::path(Classes()) / "photo.jpg"));
    // Two decodes must leave exactly two files; a third would mean that one image was dumped more
    // than once.
    EXPECT_FALSE(fs::exists(folder / "00002.png"));
    fs::remove_all(folder);
}

TEST_F(PixNatives, MutableImagesAndCopies) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        const ui_test::JavaRun r = Run("mutableImages");
        ASSERT_TRUE(r.finished()) << r;
        // The copy is made before the original is filled with 0, so it keeps 0fff while the
        // original turns to 0000: the pixels are not shared. Copying an immutable image returns
        // the same object. In the 4 by 3 image, fillRect(1, 1, 2, 1) paints pixels 5 and 6 (1 * 4
        // + 1 and the next), so pixel 5 is 000f and pixel 7, just past the right edge, is still
        // 0fff.
        EXPECT_EQ(r.lines, (Lines{"true 5 4 8 0fff", "false 5 4 0fff 0000", "true", "0fff 000f 000f 0fff",
                                  "IllegalStateException", "0x5 IllegalArgumentException",
                                  "5x0 IllegalArgumentException", "-1x5 IllegalArgumentException"}))
            << r;
    }), 0);
}

// ---- Built-in pictures ----

TEST_F(PixNatives, DatabaseGivesTheElevenPictures) {
    EXPECT_EQ(ui_test::RunOnPhone([] {
        ASSERT_EQ(uilayout_animations_load(1), 1);
        const ui_test::JavaRun r = Run("database");
        ASSERT_TRUE(r.finished()) << r;
        // Index, found, mutable, kind, display type, size, dimensions, the
        // picture (1 resource, 2 mask) and no pixel buffer.
        EXPECT_EQ(r.lines, (Lines{"0 1 false 2 0 12x12 1 12x12 3 0", "1 1 false 2 0 12x12 1 12x12 3 0",
                                  "2 1 false 2 0 15x15 1 15x15 3 0", "3 1 false 2 0 11x11 1 11x11 3 0",
                                  "4 1 false 2 0 11x11 1 11x11 3 0", "5 1 false 2 0 13x12 1 13x12 3 0",
                                  "6 1 false 2 0 13x13 1 13x13 3 0", "7 1 false 2 0 11x11 1 11x11 1 0",
                                  "8 1 false 2 0 11x11 1 11x11 1 0", "9 1 false 2 0 11x11 1 11x11 3 0",
                                  "10 1 false 2 0 11x11 1 11x11 3 0", "11 0 true 0 1 0 7 true",
                                  "-1 0 true 0 1 0 7 true", "1000 0 true 0 1 0 7 true", "15 false true", "1 3",
                                  "-1", "-1", "NullPointerException", "NullPointerException"}))
            << r;
    }), 0);
}

// ---- The fuzz targets' fixed inputs ----

// The test images whole, cut short at several points and with bytes
// flipped, garbage, and each behind the decode target's size bytes: the
// targets abort on a fault (a byte outside the pixmap, a block left).
TEST_F(PixNatives, PixFuzzSeeds) {
    std::vector<Bytes> files;
    for (const char* name : {"alpha.png", "opaque.png", "photo.jpg", "noise3000.png"}) {
        const Bytes file = ReadBytes(fs::path(Classes()) / name);
        // Checked outside RunOnPhone, so that a missing image fails by name instead of turning the
        // seeds into empty inputs.
        ASSERT_FALSE(file.empty()) << name;
        files.push_back(file);
        // The cuts include the places where a reader changes state: 8 ends the PNG signature, 33
        // ends its header chunk, and 1024 and 1025 lie at and just past one feeding chunk. Cuts
        // not shorter than the file are left out, so each one really loses data.
        for (std::size_t cut : {1, 8, 20, 33, 60, 100, 500, 1024, 1025, 2048})
            if (cut < file.size()) files.emplace_back(file.begin(), file.begin() + static_cast<long>(cut));
        // In a PNG, byte 9 is in the header chunk's length, 17 in the image width and 30 in that
        // chunk's checksum; the later ones fall in the chunks that follow.
        for (std::size_t at : {9, 17, 30, 41, 70, 150, 400}) {
            if (at >= file.size()) continue;
            Bytes flipped = file;
            // XOR with a value other than zero always changes the byte, so the copy differs from
            // the file in exactly this place.
            flipped[at] ^= 0x5A;
            files.push_back(flipped);
        }
    }
    files.push_back({1, 2, 3});
    // The empty input makes the detect target run with a size of 0 and the decode target with
    // nothing after its two leading bytes.
    files.push_back({});
    // At 2000 bytes this garbage is longer than one 1024-byte chunk, and it begins with neither
    // the PNG nor the JPEG signature.
    files.push_back(Bytes(2000, 0xFF));
    EXPECT_EQ(ui_test::RunOnPhone([&] {
        for (const Bytes& file : files) {
            eldric_ui::pix_detect_fuzz_one(file.data(), file.size());
            for (std::uint8_t first : {0x00, 0x85, 0x3F, 0xC0, 0x40}) {
                // The second byte comes from the first by flipping three bits, so the two always
                // differ: 0x00 goes with 0x2A, 0x85 with 0xAF and 0x40 with 0x6A. Each file is
                // thus decoded five times with different leading bytes.
                Bytes input{first, static_cast<std::uint8_t>(first ^ 0x2A)};
                input.insert(input.end(), file.begin(), file.end());
                eldric_ui::pix_decode_fuzz_one(input.data(), input.size());
            }
        }
    }), 0);
}

}  // namespace

}  // namespace pix_natives_test
