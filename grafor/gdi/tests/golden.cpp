/*
 * Copies a display's pixels, widens them to 8-bit RGB for a PNG file and narrows a stored PNG back
 * to 12 bits, so that pictures are compared in the display's own values. MatchesGolden ties the
 * steps together: it either stores the copy as the golden, or loads the golden, counts the pixels
 * that differ and adds the font package versions to a failure. What lasts between runs lies in the
 * golden folder: the goldens, the pictures of failed comparisons and VERSIONS.
 */
#include "golden.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace golden {

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The single quotes keep the shell from expanding ${Version} itself. The format has no newline, so
// the answer can equal a word read from VERSIONS. A pipe that cannot be opened gives "?" and empty
// output gives "not installed"; the caller then reports either as a difference.
std::string Installed(const std::string& package) {
    const std::string command = "dpkg-query -W -f='${Version}' " + package + " 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "?";
    char buffer[128] = {};
    const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, pipe);
    ::pclose(pipe);
    return n ? std::string(buffer, n) : "not installed";
}

}  // namespace

// Each pixel is two bytes, the low one first, and the top four bits are dropped: bytes 0x34 0xF2
// make 0xF234 and then 0x234. Rows must follow each other without padding.
Picture FromDisplay(const GDI_DISPLAY& disp) {
    Picture p;
    p.width = disp.width;
    p.height = disp.height;
    p.pixels.resize(static_cast<std::size_t>(p.width) * p.height);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<std::uint16_t>((disp.pixels[2 * i] | disp.pixels[2 * i + 1] << 8) & 0x0FFF);
    return p;
}

// image.bytes must hold width x height x 3 bytes, as rows are handed over by offset alone. Opening
// the file empties it, so a later failure does not leave the old contents.
bool WriteRgbPng(const std::string& path, const Rgb& image) {
    File file(std::fopen(path.c_str(), "wb"));
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // With no error handlers given, libpng reports a failure in the calls below by jumping back
    // here, where setjmp then returns non-zero. The jump target must therefore be set before the
    // first of them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, image.width, image.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < image.height; ++y)
        png_write_row(png, const_cast<png_bytep>(image.bytes.data() + static_cast<std::size_t>(y) * image.width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool ReadRgbPng(const std::string& path, Rgb* image) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_init_io(png, file.get());
    png_read_info(png, info);
    // These four requests turn palette, grey, 16-bit and alpha pictures into 8-bit RGB.
    // png_read_update_info then brings info up to date, so the row size checked below is that of
    // the converted rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_read_update_info(png, info);
    image->width = png_get_image_width(png, info);
    image->height = png_get_image_height(png, info);
    const std::size_t row = static_cast<std::size_t>(image->width) * 3;
    // Rows of another size would not fit the buffer's layout. The width and height are already
    // stored by now, so a false result can leave the image half filled.
    if (png_get_rowbytes(png, info) != row) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    image->bytes.assign(row * image->height, 0);
    for (std::uint32_t y = 0; y < image->height; ++y) png_read_row(png, image->bytes.data() + y * row, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Multiplying by 17 spreads 0 to 15 evenly over 0 to 255, the top component first: 0x1A3 becomes
// 17, 170, 51.
bool WritePng(const std::string& path, const Picture& picture) {
    Rgb image{picture.width, picture.height, {}};
    image.bytes.reserve(picture.pixels.size() * 3);
    for (std::uint16_t p : picture.pixels)
        for (int shift : {8, 4, 0}) image.bytes.push_back(static_cast<std::uint8_t>(((p >> shift) & 0xF) * 17));
    return WriteRgbPng(path, image);
}

// Reverses WritePng: 17, 170, 51 divide back to 1, 10, 3 and give 0x1A3. Other values are rounded
// down, 100 to 5, and make the result false, though the picture is still filled to its end.
bool ReadPng(const std::string& path, Picture* picture) {
    Rgb image;
    if (!ReadRgbPng(path, &image)) return false;
    picture->width = image.width;
    picture->height = image.height;
    picture->pixels.assign(static_cast<std::size_t>(image.width) * image.height, 0);
    bool exact = true;
    for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
        std::uint16_t p = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint8_t v = image.bytes[3 * i + c];
            exact = exact && v % 17 == 0;
            p = static_cast<std::uint16_t>(p << 4 | v / 17);
        }
        picture->pixels[i] = p;
    }
    return exact;
}

std::string VersionDifferences() {
    std::ifstream in(GoldenFolder() + "/VERSIONS");
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string package, version;
        // Passes over blank lines, lines with a single word and lines that start with #. The
        // package name has at least one character once it has been read, so package[0] exists.
        if (!(words >> package >> version) || package[0] == '#') continue;
        const std::string installed = Installed(package);
        if (installed != version)
            out << package << " " << installed << " is installed, the goldens were made with " << version << "; ";
    }
    return out.str();
}

::testing::AssertionResult MatchesGolden(const std::string& name, const GDI_DISPLAY& disp) {
    const Picture actual = FromDisplay(disp);
    const std::string path = GoldenFolder() + "/" + name + ".png";
    const std::string actual_path = GoldenFolder() + "/" + name + ".actual.png";
    const char* update = std::getenv("R740_UPDATE_GOLDENS");
    // Only the exact value 1 stores goldens. Nothing is compared then, and the picture of an
    // earlier failure is removed because it no longer says anything about the new golden.
    if (update && std::string(update) == "1") {
        if (!WritePng(path, actual)) return ::testing::AssertionFailure() << "cannot write " << path;
        std::remove(actual_path.c_str());
        return ::testing::AssertionSuccess();
    }
    Picture expected;
    if (!ReadPng(path, &expected)) {
        WritePng(actual_path, actual);
        return ::testing::AssertionFailure() << "no usable golden " << path << "; the picture drawn is in "
                                             << actual_path;
    }
    std::size_t differ = 0, first = 0;
    if (expected.width == actual.width && expected.height == actual.height) {
        // differ++ == 0 holds at the first mismatch alone, so first keeps the lowest index while
        // differ goes on counting. In a picture 128 wide, index 300 is reported as (44, 2).
        for (std::size_t i = 0; i < actual.pixels.size(); ++i)
            if (actual.pixels[i] != expected.pixels[i] && differ++ == 0) first = i;
        if (differ == 0) {
            std::remove(actual_path.c_str());
            return ::testing::AssertionSuccess();
        }
    }
    WritePng(actual_path, actual);
    auto failure = ::testing::AssertionFailure();
    // Equal pictures have returned above, so a count of zero here means that the sizes differ and
    // no pixels were compared.
    if (differ == 0) {
        failure << name << ": " << actual.width << " x " << actual.height << " drawn, the golden is "
                << expected.width << " x " << expected.height;
    } else {
        failure << name << ": " << differ << " pixels differ from the golden, the first at (" << first % actual.width
                << ", " << first / actual.width << "): " << std::hex << actual.pixels[first] << " for "
                << expected.pixels[first] << std::dec;
    }
    failure << "; the picture drawn is in " << actual_path;
    const std::string versions = VersionDifferences();
    if (!versions.empty()) failure << "; " << versions;
    return failure;
}

}  // namespace golden
