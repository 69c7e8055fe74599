/*
 * Builds BMP files in memory and has a Python script write further ones and read them back as
 * reference pictures. For the files made here, pattern() draws palette indexes, rows_4bit() or
 * rle() packs them, and file() adds headers and palette; corpus() joins these with the script's
 * own. read_with_pil() goes the other way, putting files in a temporary folder, running the script
 * once and converting the RGB it leaves there. Contents depend only on fixed seeds, so they repeat
 * from run to run. A script that cannot run or reports failure ends in an exception.
 */
#include "bmp_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace bmp_files {

namespace {

namespace fs = std::filesystem;

// Low byte first, whatever the host's byte order; bits above 16 are dropped, which the callers'
// values never need.
void put16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(Bytes& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// A folder of its own for one use of the oracle, removed afterwards.
struct Folder {
    fs::path path;
    Folder() {
        std::string pattern = (fs::temp_directory_path() / "ime_bmp_XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs a writable string that ends in them.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~Folder() {
        // The overload with an error code does not throw for file system errors, which matters in
        // a destructor that may run while another exception is passing.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The two macros supply the interpreter and its script; the arguments begin with the script's
// verb, "write" or "read".
std::string oracle_command(const std::string& arguments) {
    return std::string(R740_DEBIAN_PYTHON) + " " + R740_BMP_ORACLE + " " + arguments;
}

// A file that cannot be opened gives an empty result and no exception; read_with_pil() turns that
// into an empty picture.
Bytes read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

Bytes file(const Header& h, const Bytes& pal, const Bytes& pixels) {
    const std::uint32_t entries = static_cast<std::uint32_t>(pal.size() / 3);
    // Where the pixel data starts: file header, info header, 4 bytes a palette entry, gap. With 7
    // entries and no gap that is 14 + 40 + 28 = 82. It holds only for an info_size of 40 or 108,
    // the two lengths written below.
    const std::uint32_t offset = 14 + h.info_size + 4 * entries + h.gap;
    Bytes out = {'B', 'M'};
    put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, h.info_size);
    put32(out, static_cast<std::uint32_t>(h.width));
    // A negative height becomes its two's complement bit pattern, which is how a top-down file
    // stores it.
    put32(out, static_cast<std::uint32_t>(h.height));
    put16(out, 1);
    put16(out, static_cast<std::uint32_t>(h.bits_per_pixel));
    put32(out, static_cast<std::uint32_t>(h.compression));
    put32(out, static_cast<std::uint32_t>(pixels.size()));
    put32(out, 2835);
    put32(out, 2835);
    // Written as the caller gave it and not derived from the palette, so a full 16-entry palette
    // can go with a stored 0.
    put32(out, h.colours_used);
    put32(out, 0);
    if (h.info_size == 108) {
        // Masks, the colour space "sRGB" and zero end points and gammas.
        for (int i = 0; i < 4; ++i) put32(out, 0);
        put32(out, 0x73524742);
        // Nine end point values and three gammas of 4 bytes each: 40 + 16 + 4 + 48 = 108.
        out.resize(out.size() + 48, 0);
    }
    for (std::uint32_t i = 0; i < entries; ++i) {
        out.push_back(pal[3 * i + 2]);
        out.push_back(pal[3 * i + 1]);
        out.push_back(pal[3 * i]);
        out.push_back(0);
    }
    // Not zero, so a reader that ignores the offset field shows it: taken as a pixel, 0xEE is
    // index 238, far beyond the 20 colours of the gap file.
    out.resize(out.size() + h.gap, 0xEE);
    out.insert(out.end(), pixels.begin(), pixels.end());
    return out;
}

Bytes palette(int entries, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes out;
    for (int i = 0; i < 3 * entries; ++i) out.push_back(static_cast<std::uint8_t>(rng()));
    return out;
}

Bytes rows_4bit(const Rows& rows, int width) {
    // Rounds up to 8 pixels, which are 4 bytes: a width of 10 needs 5 bytes and gets 8, a width of
    // 31 needs 16 and gets 16.
    const std::size_t stride = (static_cast<std::size_t>(width) + 7) / 8 * 4;
    Bytes out;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        Bytes packed(stride, 0);
        // Even columns go into the high nibble. The row starts as zeros because nibbles are merged
        // by OR, and indexes must be below 16 or they would spill into the neighbour.
        for (int x = 0; x < width; ++x) packed[x / 2] |= static_cast<std::uint8_t>((*row)[x] << (x % 2 ? 0 : 4));
        out.insert(out.end(), packed.begin(), packed.end());
    }
    return out;
}

// Fills each row with stretches of four kinds: zeros, noise, one repeated index, and a diagonal
// ramp. `colours` must be at least 2, because two kinds take a remainder by colours - 1. The order
// of the random draws is part of the result, so moving one changes every picture.
Rows pattern(int width, int height, int colours, std::uint32_t seed) {
    std::mt19937 rng(seed);
    Rows rows(height, Bytes(width, 0));
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int kind = static_cast<int>(rng() % 4);
            int n = 1 + static_cast<int>(rng() % 9);
            // Zero stretches are 1 to 48 pixels long, the others 1 to 9, before the row's end cuts
            // them.
            if (kind == 0) n += static_cast<int>(rng() % 40);  // a long stretch of zeros
            for (int i = 0; i < n && x < width; ++i, ++x) {
                std::uint8_t v = 0;
                if (kind == 1) v = static_cast<std::uint8_t>(1 + rng() % (colours - 1));                 // noise
                if (kind == 2) v = static_cast<std::uint8_t>(1 + (seed + static_cast<std::uint32_t>(y)) % (colours - 1));  // a run
                if (kind == 3) v = static_cast<std::uint8_t>((x + y) % colours);
                rows[y][x] = v;
            }
        }
    }
    return rows;
}

Bytes rle(const Rows& top_down, int width, bool four_bits) {
    // The file's row order: bottom row first.
    const Rows rows(top_down.rbegin(), top_down.rend());
    const int height = static_cast<int>(rows.size());
    const int max_run = 255;
    Bytes out;
    // In RLE4 the pair's second byte holds two indexes that alternate over the run, a first; RLE8
    // uses a alone.
    auto encoded = [&](int count, std::uint8_t a, std::uint8_t b) {
        out.push_back(static_cast<std::uint8_t>(count));
        out.push_back(four_bits ? static_cast<std::uint8_t>(a << 4 | b) : a);
    };
    int y = 0, x = 0;
    while (y < height) {
        const Bytes& row = rows[y];
        // Reached after the last row too, so an end of line always stands before the end of
        // bitmap.
        if (x >= width) {
            out.insert(out.end(), {0, 0});
            ++y;
            x = 0;
            continue;
        }
        int run = 1;
        while (x + run < width && run < max_run && row[x + run] == row[x]) ++run;
        if (run >= 3) {
            encoded(run, row[x], row[x]);
            x += run;
            continue;
        }
        // A stretch without runs of three: absolute when long enough.
        int n = 0;
        // Stops where three equal pixels begin, leaving them for an encoded run. At least one
        // pixel is always taken, as a run of three at x was handled above.
        while (x + n < width && n < max_run) {
            const int at = x + n;
            if (at + 2 < width && row[at] == row[at + 1] && row[at] == row[at + 2]) break;
            ++n;
        }
        // (An RLE4 absolute run here is of an even length: python3-pil 9.4
        // drops the last pixel of an odd one.)
        if (four_bits && n % 2 && n > 3) --n;
        // Absolute counts 0, 1 and 2 are escape codes in the format, so such a run needs at least
        // 3 pixels. An RLE4 stretch of exactly 3 is neither shortened nor accepted: 3, 5, 7
        // becomes 01 30 followed by 02 57.
        if (n >= 3 && !(four_bits && n % 2)) {
            out.push_back(0);
            out.push_back(static_cast<std::uint8_t>(n));
            Bytes data;
            for (int i = 0; i < n; ++i) {
                if (!four_bits)
                    data.push_back(row[x + i]);
                else if (i % 2 == 0)
                    data.push_back(static_cast<std::uint8_t>(row[x + i] << 4));
                else
                    data.back() |= row[x + i];
            }
            // Absolute data fills an even number of bytes: 6 RLE4 pixels are 3 bytes and get one
            // more.
            if (data.size() % 2) data.push_back(0);
            out.insert(out.end(), data.begin(), data.end());
            x += n;
        } else if (four_bits && n == 2) {
            encoded(2, row[x], row[x + 1]);
            x += 2;
        } else {
            // Writes one pixel and lets the loop look again from the next, which may find a better
            // form there.
            encoded(1, row[x], 0);
            x += 1;
        }
    }
    out.insert(out.end(), {0, 1});
    return out;
}

std::vector<Named> corpus() {
    std::vector<Named> out;
    {
        Folder folder;
        FILE* names = popen(oracle_command("write " + folder.path.string()).c_str(), "r");
        if (!names) throw std::runtime_error("python3-pil does not run");
        char line[256];
        while (std::fgets(line, sizeof line, names)) {
            std::string name(line);
            while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
            // Each file is read as soon as its name arrives, so the script must have completed it
            // before printing the name. The last four characters, the extension, are dropped from
            // the stored name.
            out.push_back(Named{name.substr(0, name.size() - 4), read_file(folder.path / name)});
        }
        if (pclose(names) != 0) throw std::runtime_error("python3-pil failed to write BMP files");
    }
    // Raised for each pattern and palette, so no two share a seed. A case inserted in the middle
    // changes the contents of those after it.
    std::uint32_t seed = 31;
    // 4 bits, widths odd and even, 16 entries by colours used 0 or fewer.
    const int plain_sizes[][2] = {{1, 1}, {5, 3}, {10, 4}, {31, 17}, {80, 90}};
    for (const auto& size : plain_sizes) {
        const int w = size[0], h = size[1];
        const int entries = w % 2 ? 16 : 7;
        Header hd;
        hd.width = w;
        hd.height = h;
        hd.bits_per_pixel = 4;
        hd.colours_used = entries == 16 ? 0 : entries;
        const Rows rows = pattern(w, h, entries, seed++);
        out.push_back(Named{"own_4bit_" + std::to_string(w) + "x" + std::to_string(h),
                            file(hd, palette(entries, seed++), rows_4bit(rows, w))});
    }
    // Run-length encoded: encoded and absolute runs, ends of line and of the
    // bitmap. (python3-pil 9.4 loses pixels after a delta or an end of line
    // in mid-row: those are tested on files with their pixels written out.)
    for (int four = 0; four < 2; ++four) {
        // A width of 300 is more than one count byte can cover, so its rows need several runs.
        const int rle_sizes[][2] = {{1, 1}, {10, 6}, {37, 23}, {300, 40}};
        for (const auto& size : rle_sizes) {
            const int w = size[0], h = size[1];
            const int entries = four ? 16 : 200;
            Header hd;
            hd.width = w;
            hd.height = h;
            hd.bits_per_pixel = four ? 4 : 8;
            hd.compression = four ? 2 : 1;
            hd.colours_used = static_cast<std::uint32_t>(entries);
            const Rows rows = pattern(w, h, entries, seed++);
            out.push_back(Named{std::string(four ? "own_rle4_" : "own_rle8_") + std::to_string(w) + "x" +
                                    std::to_string(h),
                                file(hd, palette(entries, seed++), rle(rows, w, four))});
        }
    }
    // A gap before the pixel data, and the 108-byte info header.
    {
        Header hd;
        hd.width = 6;
        hd.height = 5;
        hd.bits_per_pixel = 8;
        hd.colours_used = 20;
        hd.gap = 37;
        const Rows rows = pattern(6, 5, 20, seed++);
        Bytes pixels;
        for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
            pixels.insert(pixels.end(), row->begin(), row->end());
            // Pads 6 index bytes to 8, a multiple of 4; the 2 is right only for this width.
            pixels.resize(pixels.size() + 2, 0);
        }
        out.push_back(Named{"own_8bit_gap", file(hd, palette(20, seed++), pixels)});
        hd.gap = 0;
        hd.info_size = 108;
        out.push_back(Named{"own_8bit_info108", file(hd, palette(20, seed++), pixels)});
    }
    return out;
}

std::vector<Picture> read_with_pil(const std::vector<Bytes>& files) {
    Folder folder;
    std::string arguments = "read";
    for (std::size_t i = 0; i < files.size(); ++i) {
        const fs::path path = folder.path / ("f" + std::to_string(i) + ".bmp");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the script runs.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(files[i].data()),
                                                    static_cast<std::streamsize>(files[i].size()));
        arguments += " " + path.string();
    }
    if (std::system(oracle_command(arguments).c_str()) != 0) throw std::runtime_error("python3-pil failed to read");
    std::vector<Picture> out;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Bytes rgb = read_file(folder.path / ("f" + std::to_string(i) + ".bmp.rgb"));
        Picture p;
        // A missing or short result still adds a picture, empty and 0 by 0, so that pictures and
        // files keep the same index.
        if (rgb.size() >= 8) {
            p.width = rgb[0] | rgb[1] << 8 | rgb[2] << 16 | rgb[3] << 24;
            p.height = rgb[4] | rgb[5] << 8 | rgb[6] << 16 | rgb[7] << 24;
            // After two 32-bit sizes, low byte first, come red, green and blue bytes. Each keeps
            // its upper 4 bits under an opaque alpha: 12 AB FF becomes 0xF1AF.
            for (std::size_t at = 8; at + 2 < rgb.size(); at += 3)
                p.pixels.push_back(static_cast<std::uint16_t>(0xF000 | (rgb[at] >> 4) << 8 | (rgb[at + 1] & 0xF0) |
                                                              rgb[at + 2] >> 4));
        }
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace bmp_files
