/*
 * Writes frame bitmaps as BMP files and runs the regression log on top of that. Each log command
 * arrives at kavo_art_log, which takes the lock, first copies the next section of the macro file
 * into the HTML report and then carries out the command. A capture saves the display, compares the
 * file's checksum with that of the reference picture and records a difference for the summary
 * written at stop. The log state is one shared object, and commands other than start have no
 * effect until a start has opened the files.
 */
#include "kavo_capture.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "gdi.h"
#include "host/fatal.h"
#include "kavo_ports.h"

namespace {

constexpr std::uint32_t kHeader = 54;
constexpr std::size_t kLineMax = 500;

// The byte-wise stores give the little-endian order BMP needs on any host, at any alignment.
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The pixel value at (x, y) of the bitmap's format.
std::uint32_t Pixel(const KavoFrameBitmap& b, unsigned x, unsigned y) {
    const std::uint8_t* p = b.pixels;
    switch (b.format) {
        // With width 96, pixel (3, 10) is bit 2 of byte 1 * 96 + 3 = 99.
        case 0: return (p[(y / 8) * b.width + x] >> (y % 8)) & 1u;
        // With width 96, pixel (3, 10) is in byte 2 * 96 + 3 = 195, shifted down by 4.
        case 1: return (p[(y / 4) * b.width + x] >> (2 * (y % 4))) & 3u;
        case 3: return p[y * b.width + x];
        case 6: {
            // Start of the three-byte pair holding x. With width 4, pixel (3, 1) gives 6 + 3 = 9:
            // its upper four bits are the low half of byte 10 and the rest is byte 11. Its
            // neighbour (2, 1) takes byte 9 and the high half of byte 10. An odd width would put
            // row starts in the middle of a byte.
            const std::size_t at = (static_cast<std::size_t>(y) * b.width * 3) / 2 + (x & ~1u) * 3 / 2;
            return (x & 1u) ? (p[at + 1] & 0x0Fu) << 8 | p[at + 2] : static_cast<std::uint32_t>(p[at]) << 4 | p[at + 1] >> 4;
        }
        default: return static_cast<std::uint32_t>(p[2 * (y * b.width + x)] | p[2 * (y * b.width + x) + 1] << 8);
    }
}

// Blue, green, red of a pixel; 2-bit pixels are greys from white (0) to
// black (3).
void Colour(std::uint8_t format, std::uint32_t v, std::uint8_t* bgr) {
    if (format == 1) {
        static constexpr std::uint8_t kGrey[4] = {255, 170, 85, 0};
        bgr[0] = bgr[1] = bgr[2] = kGrey[v & 3];
        return;
    }
    gdi_color_to_rgb(format, v, &bgr[2], &bgr[1], &bgr[0]);
}

struct ArtLog {
    bool open = false;
    // Counts start commands that arrive while the log is closed; only the first one gets to open
    // the files.
    unsigned starts = 0;
    std::FILE* log = nullptr;
    std::FILE* html = nullptr;
    std::FILE* text = nullptr;
    std::FILE* macro = nullptr;
    int group = 0;
    int case_number = 0;
    // Runs on through all groups and cases, so each picture has its own file name and anchor.
    int picture = 0;
    int errors = 0;
    struct Error {
        int picture, group, case_number;
    };
    std::vector<Error> listed;
    bool macro_copy = false;
    std::string folder;
    std::string name;
};
// Held by kavo_art_log for the whole command. It is not recursive, so nothing called from there,
// kavo_art_macro_copy included, may lock it again.
std::mutex g_lock;
ArtLog g_art;

// Clears the caller's pointer as well, so closing twice does nothing.
void Close(std::FILE*& f) {
    if (f) std::fclose(f);
    f = nullptr;
}

// FTname is looked at only when FTdir is set; without FTdir the files are named "ft" in the
// current folder.
void Names(ArtLog& a) {
    const char* dir = std::getenv("FTdir");
    if (!dir) {
        a.folder.clear();
        a.name = "ft";
        return;
    }
    a.folder = dir;
    if (!a.folder.empty() && a.folder.back() != '/') a.folder += '/';
    const char* name = std::getenv("FTname");
    a.name = name ? name : "ft";
}

// With folder "out/" and name "ft", picture 7 of kind "new" is "out/ft_00007.new.bmp".
std::string Picture(const ArtLog& a, int n, const char* kind) {
    char text[64];
    std::snprintf(text, sizeof text, "_%.5d.%s.bmp", n, kind);
    return a.folder + a.name + text;
}

// Reads one line of at most 500 characters (without its line end); false at
// the end of the file.
bool Line(std::FILE* f, std::string* line) {
    // Two more than the limit: one for the newline, one for the terminating zero. The rest of an
    // overlong line is returned by the next call.
    char buffer[kLineMax + 2];
    if (!std::fgets(buffer, sizeof buffer, f)) return false;
    std::size_t n = std::strlen(buffer);
    while (n && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) --n;
    line->assign(buffer, n);
    return true;
}

void Checksum(std::FILE* html, const char* label, std::int64_t value, bool plain) {
    if (plain)
        std::fprintf(html, "<FONT FACE=\"Arial\"><P>%s: %lld</P></FONT>\n", label, static_cast<long long>(value));
    else
        std::fprintf(html, "<FONT FACE=\"Arial\" COLOR=\"#ff0000\" ><P>%s %lld</P></FONT>\n", label,
                     static_cast<long long>(value));
}

void Headline(ArtLog& a) {
    std::fprintf(a.log, "*** Group no.: %d Case no.: %d ***\n", a.group, a.case_number);
    std::fprintf(a.html, "<B><FONT FACE=\"Arial\" SIZE=4><P>Group no. %d Case no. %d</P></FONT></B>\n", a.group,
                 a.case_number);
}

void Capture(ArtLog& a) {
    const int n = ++a.picture;
    const std::string fresh = Picture(a, n, "new");
    const std::string reference = Picture(a, n, "ref");
    const KavoFrameBitmap display = kavo_display_bitmap();
    kavo_lcd_bmp_write(&display, fresh.c_str());
    // Taken from the file just written, so the reference must match in every byte, header
    // included, and not only in its pixels.
    const std::int64_t c = kavo_art_checksum(fresh.c_str());
    const std::int64_t r = kavo_art_checksum(reference.c_str());
    std::fprintf(a.log, "Display checksum: %lld\n", static_cast<long long>(c));
    std::FILE* h = a.html;
    std::fputs("<TABLE CELLSPACING=0 BORDER=0 CELLPADDING=7 WIDTH=638>\n", h);
    std::fputs("<TR><TD WIDTH=\"50%\" VALIGN=\"TOP\">\n", h);
    std::fprintf(h, "<A NAME=\"pic%.5d\"></A><FONT FACE=\"Arial\"><B><P>Picture no. %d</P></FONT></B>\n", n, n);
    // The link has no folder because the report lies in the same folder as the pictures.
    std::fprintf(h, "<P><IMG SRC=\"%s_%.5d.new.bmp\" WIDTH=128 HEIGHT=128></P>\n", a.name.c_str(), n);
    // A missing reference (-1) counts as no difference: the new picture is shown in plain type and
    // no error is recorded.
    const bool same = r == -1 || c == r;
    Checksum(h, "Display checksum", c, same);
    std::fputs("<TD WIDTH=\"50%\" VALIGN=\"TOP\">\n", h);
    std::fputs("<FONT FACE=\"Arial\"><P>&nbsp;</P></FONT>\n", h);
    if (r != -1) {
        std::fprintf(h, "<P><IMG SRC=\"%s_%.5d.ref.bmp\" WIDTH=128 HEIGHT=128></P>\n", a.name.c_str(), n);
        Checksum(h, "Display checksum", r, c == r);
    }
    std::fputs("</TR></TABLE>\n", h);
    if (r != -1 && c != r) {
        ++a.errors;
        // The error count goes on past this limit; only the list of links stops growing.
        if (a.listed.size() < KAVO_ART_ERRORS_LISTED) a.listed.push_back({n, a.group, a.case_number});
    }
}

// Uses up the text file to its next line that starts with a quote and logs what stands between the
// quotes, so successive commands give successive comments. A line without a closing quote is used
// up too, but logs nothing.
void Comment(ArtLog& a) {
    if (!a.text) return;
    std::string line;
    while (Line(a.text, &line)) {
        if (line.empty() || line[0] != '"') continue;
        const std::size_t end = line.find('"', 1);
        if (end == std::string::npos) return;
        const std::string said = line.substr(1, std::min<std::size_t>(end - 1, kLineMax - 1));
        std::fprintf(a.log, "%s\n", said.c_str());
        std::fprintf(a.html, "<P>%s</P>\n", said.c_str());
        return;
    }
}

}  // namespace

bool kavo_lcd_bmp_write(const KavoFrameBitmap* bitmap, const char* file) {
    if (!HOST_CHECK(bitmap && bitmap->pixels)) return false;
    const KavoFrameBitmap& b = *bitmap;
    const bool known = b.format == 0 || b.format == 1 || b.format == 3 || b.format == 6 || b.format == 8;
    if (!HOST_CHECK(known && !(b.format == 6 && (b.width & 1)))) return false;
    std::FILE* f = std::fopen(file, "wb");
    if (!f) return false;
    // BMP rows are padded to a multiple of four bytes: width 97 needs 291 bytes and takes 292.
    const std::uint32_t row = (b.width * 3u + 3u) & ~3u;
    // The remaining bytes start as 0, which for the fields not set below means no compression and
    // no palette.
    std::uint8_t header[kHeader] = {'B', 'M'};
    Put32(header + 2, kHeader + row * b.height);
    Put32(header + 10, kHeader);
    Put32(header + 14, 40);
    Put32(header + 18, b.width);
    Put32(header + 22, b.height);
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, row * b.height);
    Put32(header + 38, 3344);
    Put32(header + 42, 2617);
    std::fwrite(header, 1, sizeof header, f);
    std::vector<std::uint8_t> line(row);
    // A positive height in the header means the bottom row comes first. Testing before the
    // decrement lets the unsigned counter end after row 0, and a height of 0 writes no rows.
    for (unsigned y = b.height; y-- > 0;) {
        std::fill(line.begin(), line.end(), 0);
        for (unsigned x = 0; x < b.width; ++x) Colour(b.format, Pixel(b, x, y), &line[3 * x]);
        std::fwrite(line.data(), 1, line.size(), f);
    }
    std::fclose(f);
    return true;
}

KavoFrameBitmap kavo_display_bitmap() {
    // Only the pixel pointer is taken, not the pixels, so later drawing shows through the returned
    // bitmap.
    return {gdi_frame_bitmap.pixels, gdi_frame_bitmap.width, gdi_frame_bitmap.height, gdi_frame_bitmap.type};
}

// The CRC is carried from block to block. The 64-bit result keeps -1 distinct from the valid
// checksum 0xFFFFFFFF.
std::int64_t kavo_art_checksum(const char* file) {
    std::FILE* f = std::fopen(file, "rb");
    if (!f) return -1;
    uLong crc = crc32(0L, Z_NULL, 0);
    unsigned char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) crc = crc32(crc, buffer, static_cast<uInt>(n));
    std::fclose(f);
    return static_cast<std::int64_t>(crc & 0xFFFFFFFFu);
}

void kavo_art_macro_copy(std::FILE* macro, std::FILE* html) {
    if (!macro || !html) return;
    std::fputs("<FONT FACE=\"Arial\" COLOR=\"#0000ff\" ><P>", html);
    std::string line;
    while (Line(macro, &line)) {
        // A line starting with "~*" ends a section; the file position stays behind it, so the next
        // call goes on with the following section.
        if (line.rfind("~*", 0) == 0) break;
        if (line.rfind("~e ON", 0) == 0) {
            // Kept in the log state, so copying switched on in one section stays on in later ones
            // until "~e OFF".
            g_art.macro_copy = true;
        } else if (line.rfind("~e OFF", 0) == 0) {
            g_art.macro_copy = false;
        } else if (!line.empty() && line[0] != '~' && g_art.macro_copy) {
            std::fprintf(html, "%s<BR>\n", line.c_str());
        }
    }
    std::fputs("</P></FONT>", html);
}

void kavo_art_log(std::uint8_t command) {
    std::lock_guard<std::mutex> guard(g_lock);
    ArtLog& a = g_art;
    if (command == KAVO_ART_START) {
        // Once a start has been tried, later ones are ignored, even after a stop or a failed open;
        // only kavo_art_reset_for_test allows another.
        if (a.open || a.starts++ > 0) return;
        Names(a);
        a.log = std::fopen((a.folder + a.name + ".log").c_str(), "w+");
        a.html = std::fopen((a.folder + a.name + ".html").c_str(), "w+");
        a.text = std::fopen((a.folder + "text.art.tmp").c_str(), "r");
        a.macro = std::fopen((a.folder + "macfile.art.tmp").c_str(), "r");
        // The log and the report are required; the text and macro files may be absent, and their
        // users test for null.
        if (!a.log || !a.html) {
            Close(a.log), Close(a.html), Close(a.text), Close(a.macro);
            return;
        }
        std::fputs("<B><FONT FACE=\"Arial\" SIZE=6><P>ART Log</P></B></FONT>", a.html);
        const std::time_t now = std::time(nullptr);
        char when[64] = "";
        ::ctime_r(&now, when);
        std::fprintf(a.html, "<FONT FACE=\"Arial\"><P>%s</P></FONT>\n", when);
        a.open = true;
        return;
    }
    const bool known = command == KAVO_ART_STOP || command == KAVO_ART_CAPTURE || command == KAVO_ART_GROUP ||
                       command == KAVO_ART_CASE || command == KAVO_ART_COMMENT;
    // Leaving before the macro copy keeps an unknown command from using up a macro section.
    if (!known) return;
    if (a.open) kavo_art_macro_copy(a.macro, a.html);
    switch (command) {
        case KAVO_ART_STOP:
            if (a.open) {
                std::fputs("<B><FONT FACE=\"Arial\" SIZE=4><P>Checksum errors</P></B>\n", a.html);
                std::fprintf(a.html, "<P>Errors: %d</P>\n", a.errors);
                for (const ArtLog::Error& e : a.listed)
                    std::fprintf(a.html, "<P><A HREF=\"#pic%.5d\">Group no. %d Case no. %d Picture no. %d</A></P>\n",
                                 e.picture, e.group, e.case_number, e.picture);
                Close(a.log), Close(a.html), Close(a.text), Close(a.macro);
            }
            a.open = false;
            return;
        case KAVO_ART_CAPTURE:
            if (a.open) Capture(a);
            return;
        case KAVO_ART_GROUP:
            if (!a.open) return;
            ++a.group;
            // Group, case, group is therefore numbered 1/1, 1/2, 2/1.
            a.case_number = 1;
            Headline(a);
            return;
        case KAVO_ART_CASE:
            if (!a.open) return;
            ++a.case_number;
            Headline(a);
            return;
        default:
            if (a.open) Comment(a);
            return;
    }
}

void kavo_art_reset_for_test() {
    std::lock_guard<std::mutex> guard(g_lock);
    ArtLog& a = g_art;
    // Closed first, because the assignment below overwrites the file pointers.
    Close(a.log), Close(a.html), Close(a.text), Close(a.macro);
    a = ArtLog{};
}

void kavo_capture_buttons_install() {
    // The capture button always writes the same file, replacing the last one, and does not touch
    // the log.
    kavo_test_button_actions_set({[] {
                                      const KavoFrameBitmap display = kavo_display_bitmap();
                                      kavo_lcd_bmp_write(&display, "capture.bmp");
                                  },
                                  kavo_art_log});
}
