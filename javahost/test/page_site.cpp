/*
 * Builds small web sites on disk for the browser tests and serves them from a Python child process
 * on 127.0.0.1. PageSiteStart writes the pages and decks to a fresh folder under /tmp, has
 * external tools make the pictures and the compiled deck, and starts the server last, once its
 * files are in place. PageSiteAddScripts later writes the script decks into two subfolders of that
 * site, one per compiler, while PageSiteOfFiles builds a separate site from files a test brings.
 * The tools run through the shell and a non-zero exit status stops the work, so the caller gets an
 * empty base URL or false. Paths go into command lines unquoted and must hold no spaces.
 */
#include "page_site.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include <gif_lib.h>

const char kPageSitePage[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
    "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Test page</title></head>\n"
    "<body><p>Hello from the PC.</p>\n"
    "<p><img src=\"pic.wbmp\" alt=\"picture\"/></p>\n"
    "<p><a href=\"next.html\">Next page</a></p>\n"
    "<p><a href=\"n1.html\">Small page</a></p>\n"
    "<p>One</p><p>Two</p><p>Three</p><p>Four</p><p>Five</p><p>Six</p>\n"
    "</body></html>\n";

const char kPageSitePictures[] =
    "<html><head><title>Pictures</title></head><body>\n"
    "<p><img src=\"still.gif\" alt=\"gif\"/> <img src=\"anim.gif\" alt=\"anim\"/> "
    "<img src=\"pic.wbmp\" alt=\"wbmp\"/></p>\n"
    "<p><img src=\"photo.jpg\" alt=\"jpeg\"/> <img src=\"logo.png\" alt=\"png\"/> "
    "<img src=\"gone.gif\" alt=\"gone\"/> <img src=\"bad.jpg\" alt=\"bad\"/></p>\n"
    "<p><a href=\"next.html\">Next page</a></p>\n"
    "</body></html>\n";

// The form page: every kind of control, sent to sent.cgi by `method`. The
// code field's style carries the format NN\-NN (a backslash before the
// literal dash: CSS reads the doubled one as one).
std::string PageSiteForm(const std::string& method) {
    // The style value sits inside a double-quoted attribute, so its own quotes are written as
    // &quot;. Four backslashes in this source become two in the page, which CSS then reads as one.
    // The method goes into the markup as given, so pass a plain word such as "get".
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
           "\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>Form</title></head>\n"
           "<body><form action=\"sent.cgi\" method=\"" + method + "\">\n"
           "<p>Code <input type=\"text\" name=\"code\" maxlength=\"4\" "
           "style=\"-wap-input-format: &quot;NN\\\\-NN&quot;\"/></p>\n"
           "<p>PIN <input type=\"password\" name=\"pin\" value=\"11\"/></p>\n"
           "<p><textarea name=\"note\" rows=\"2\" cols=\"10\">Hi</textarea></p>\n"
           "<p><select name=\"city\"><option>Oslo</option><optgroup label=\"North\">"
           "<option value=\"tro\">Tromso</option></optgroup><option>Bergen</option></select></p>\n"
           "<p><select name=\"tags\" multiple=\"multiple\"><option selected=\"selected\">new</option>"
           "<optgroup label=\"Taste\"><option>hot</option><option>cold</option></optgroup></select></p>\n"
           "<p><input type=\"checkbox\" name=\"extra\" value=\"cheese\"/>Cheese</p>\n"
           "<p><input type=\"radio\" name=\"size\" value=\"S\"/>S "
           "<input type=\"radio\" name=\"size\" value=\"M\" checked=\"checked\"/>M "
           "<input type=\"radio\" name=\"size\" value=\"L\"/>L</p>\n"
           "<p><input type=\"submit\" name=\"go\" value=\"Send\"/> <input type=\"reset\" value=\"Clear\"/> "
           "<input type=\"image\" name=\"pic\" src=\"pic.wbmp\" alt=\"Go\"/></p>\n"
           "</form></body></html>\n";
}

// The deck: its first card's link (access key 1) goes to the second card
// and sets "from" on the way.
const char kPageSiteDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"c1\" title=\"First card\">\n"
    "<p>A deck from the PC.</p>\n"
    "<p><anchor accesskey=\"1\">Second card<go href=\"#c2\"><setvar name=\"from\" value=\"c1\"/></go></anchor></p>\n"
    "</card>\n"
    "<card id=\"c2\" title=\"Second card\">\n"
    "<p>The second card.</p>\n"
    "</card>\n"
    "</wml>\n";

// A go to this card discards the variables and history of the decks before it, so a value such as
// "from" set by the other deck should be empty here.
const char kPageSiteFreshDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"fresh\" title=\"New context\" newcontext=\"true\">\n"
    "<p>A fresh start.</p>\n"
    "</card>\n"
    "</wml>\n";

// ---- The script decks and units ----

const char kScriptDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Script\">\n"
    "<p><anchor>Run check<go href=\"check.wmlsc#run(1,'a')\"><setvar name=\"from\" value=\"start\"/></go>"
    "</anchor></p>\n"
    "</card>\n"
    "<card id=\"done\" title=\"Done\">\n"
    "<p>from $(from)</p>\n<p>sum $(sum)</p>\n<p>$(text)</p>\n<p>ok $(ok)</p>\n"
    "</card>\n"
    "</wml>\n";

// The two links let a test leave for the card "other" while wait() is still held up loading its
// text. The card "done" shows that text once the script has gone on.
const char kWaitDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Waiting\">\n"
    "<p><anchor>Slow script<go href=\"slow.wmlsc#wait()\"/></anchor></p>\n"
    "<p><anchor>Other card<go href=\"#other\"/></anchor></p>\n"
    "</card>\n"
    "<card id=\"other\" title=\"Other\">\n<p>The other card.</p>\n</card>\n"
    "<card id=\"done\" title=\"Done\">\n<p>$(text)</p>\n</card>\n"
    "</wml>\n";

// The card "done" is the target bad() asks for before it fails, so its line on the display would
// mean that the go was carried out in spite of the error.
const char kErrorDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Bad script\">\n"
    "<p><anchor>Run bad<go href=\"bad.wmlsc#bad()\"/></anchor></p>\n"
    "</card>\n"
    "<card id=\"done\" title=\"Done\">\n<p>Not to be seen.</p>\n</card>\n"
    "</wml>\n";

// After a full run the last card reads "spun 166", the value at which the loop's test fails.
const char kLoopDeck[] =
    "<?xml version=\"1.0\"?>\n"
    "<!DOCTYPE wml PUBLIC \"-//WAPFORUM//DTD WML 1.3//EN\" \"http://www.wapforum.org/DTD/wml13.dtd\">\n"
    "<wml>\n"
    "<card id=\"start\" title=\"Loop\">\n"
    "<p><anchor>Spin<go href=\"loop.wmlsc#spin()\"/></anchor></p>\n"
    "</card>\n"
    "<card id=\"done\" title=\"Done\">\n<p>spun $(spun)</p>\n</card>\n"
    "</wml>\n";

// The variable "from" is read before newContext(), which clears the variables, and set again after
// it. With the deck's call run(1,'a'), twice(1) gives 2, and adding the string 'a' joins the two,
// so "sum" becomes "2a". The text's address is resolved against the unit's own URL, so each script
// folder needs its own greeting.txt.
const char kCheckUnit[] =
    "use url Helper \"helper.wmlsc\";\n"
    "\n"
    "extern function run(n, s) {\n"
    "    var from = WMLBrowser.getVar(\"from\");\n"
    "    WMLBrowser.newContext();\n"
    "    WMLBrowser.setVar(\"from\", from);\n"
    "    WMLBrowser.setVar(\"sum\", Helper#twice(n) + s);\n"
    "    var text = URL.loadString(URL.resolve(URL.getBase(), \"greeting.txt\"), \"text/plain\");\n"
    "    WMLBrowser.setVar(\"text\", text);\n"
    "    var ok = Dialogs.confirm(\"Show the values?\", \"Yes\", \"No\");\n"
    "    WMLBrowser.setVar(\"ok\", ok);\n"
    "    WMLBrowser.go(\"#done\");\n"
    "}\n";

// This unit must not gain a function named missing: the bad script relies on that call failing.
const char kHelperUnit[] =
    "extern function twice(n) {\n"
    "    return n * 2;\n"
    "}\n";

// The path starts with a slash, so it resolves from the top of the site and not from the folder of
// the unit. That is why PageSiteAddScripts also puts a greeting.txt at the top.
const char kSlowUnit[] =
    "extern function wait() {\n"
    "    var text = URL.loadString(URL.resolve(URL.getBase(), \"/hold/slow/greeting.txt\"), \"text/plain\");\n"
    "    WMLBrowser.setVar(\"text\", text);\n"
    "    WMLBrowser.go(\"#done\");\n"
    "}\n";

// The call to missing() names a function in another unit, which is looked up when the script runs.
// The unit therefore compiles, as WriteScripts requires, and fails at run time, after the go has
// been asked for.
const char kBadUnit[] =
    "use url Helper \"helper.wmlsc\";\n"
    "\n"
    "extern function bad() {\n"
    "    WMLBrowser.go(\"#done\");\n"
    "    Helper#missing();\n"
    "}\n";

// A thousand and two instructions in our compiler's unit (six a round of
// the loop, two before it, four for the last test), three more to the
// setVar call; eight a round in Kannel's.
const char kLoopUnit[] =
    "extern function spin() {\n"
    "    var i;\n"
    "    for (i = 0; i < 166; i++) {\n"
    "    }\n"
    "    WMLBrowser.setVar(\"spun\", i);\n"
    "    WMLBrowser.go(\"#done\");\n"
    "}\n";

// There is no line end here, so the loaded text equals this string exactly.
const char kGreeting[] = "Hello from the PC";

const char kPageSiteNext[] =
    "<html><head><title>Second page</title></head><body><p>The second page.</p></body></html>\n";

namespace {

// A 24 x 16 picture: a frame and a diagonal, as pbmtowbmp writes it.
bool WritePicture(const std::string& folder, const char* pbmtowbmp) {
    std::string pbm = "P1\n24 16\n";
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            // The diagonal starts at x = 4 in the top row and reaches x = 19 in the bottom one, so
            // it stays clear of both side edges. In plain PBM a 1 is black.
            const bool ink = y == 0 || y == 15 || x == 0 || x == 23 || x == y + 4;
            pbm += ink ? "1 " : "0 ";
        }
        pbm += "\n";
    }
    const std::string in = folder + "/pic.pbm";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool below reads it. Giving the stream a name would keep it open, perhaps
    // with text still in its buffer.
    std::ofstream(in) << pbm;
    // The shell creates pic.wbmp even when the program fails, so the exit status is the sign of
    // success, not the file's presence.
    const std::string command = std::string(pbmtowbmp) + " " + in + " > " + folder + "/pic.wbmp 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// A 16 x 16 colour picture in P3 form: four coloured quarters and a frame.
std::string ColourPicture() {
    std::string ppm = "P3\n16 16\n255\n";
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const bool edge = y == 0 || y == 15 || x == 0 || x == 15;
            // Inside the black frame the quarters are yellow (255,255,0) top left, green (0,255,0)
            // top right, orange red (255,64,0) bottom left and blue (0,64,255) bottom right. As
            // they all differ, a flipped or mirrored picture can be told from a right one.
            const int r = edge ? 0 : (x < 8 ? 255 : 0), g = edge ? 0 : (y < 8 ? 255 : 64),
                      b = edge ? 0 : (x >= 8 && y >= 8 ? 255 : 0);
            ppm += std::to_string(r) + " " + std::to_string(g) + " " + std::to_string(b) + " ";
        }
        ppm += "\n";
    }
    return ppm;
}

// Runs the netpbm program `program` (in the folder of pbmtowbmp) on `in`.
bool Netpbm(const char* pbmtowbmp, const char* program, const std::string& in, const std::string& out) {
    std::string folder = pbmtowbmp;
    // Keeps the path up to and including its last slash: "/usr/bin/pbmtowbmp" gives "/usr/bin/".
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, so the folder is empty and the
    // shell looks for the program in PATH.
    folder.resize(folder.rfind('/') + 1);
    const std::string command = folder + program + " " + in + " > " + out + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// A two-frame animation of 16 x 16 pixels, each frame shown 200 ms, played
// twice: a black square on white, then the square moved right.
bool WriteAnimation(const std::string& path) {
    int error = 0;
    // The false lets giflib overwrite a file that already exists.
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType colours[2] = {{255, 255, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(2, colours);
    // A map that could not be made leaves ok false, and the steps guarded by ok are skipped from
    // there on.
    bool ok = map && EGifPutScreenDesc(gif, 16, 16, 1, 0, map) == GIF_OK;
    EGifSetGifVersion(gif, true);
    // The first byte is the sub-block's id, the other two the repeat count with the low byte
    // first: 1 + 0 * 256 = 1 repeat after the first showing, hence two plays.
    const GifByteType loop[3] = {1, 1, 0};
    // The loop extension stands before the first image. Its blocks must go out in this order:
    // leader, the 11-character name, the 3 data bytes, trailer.
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    for (int frame = 0; ok && frame < 2; ++frame) {
        // The delay is in hundredths of a second, low byte first: 20 + 0 * 256 = 20, which is 200
        // ms. The zero flags in front mean no transparent colour, so the last byte has no effect.
        const GifByteType control[4] = {0, 20, 0, 0};
        // The control block applies to the image that follows it, so it is written anew before
        // each frame. The null map makes the frame use the file's global colours.
        ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control) == GIF_OK &&
             EGifPutImageDesc(gif, 0, 0, 16, 16, false, nullptr) == GIF_OK;
        for (int y = 0; ok && y < 16; ++y) {
            GifPixelType row[16];
            for (int x = 0; x < 16; ++x) {
                const int left = frame == 0 ? 2 : 8;
                // The figure covers rows 4 to 11 and six columns: 2 to 7 in the first frame, 8 to
                // 13 in the second. The two places do not overlap.
                row[x] = y >= 4 && y < 12 && x >= left && x < left + 6 ? 1 : 0;
            }
            ok = EGifPutLine(gif, row, 16) == GIF_OK;
        }
    }
    // giflib took its own copy of the map with the screen description, so this one is still ours
    // to free.
    if (map) GifFreeMapObject(map);
    // The close comes first in the condition because it must run even when a frame failed: it
    // releases the handle. It can fail itself, so its result counts too.
    return EGifCloseFile(gif, &error) == GIF_OK && ok;
}

// The picture page's pictures: a GIF, an animated GIF, a JPEG and a PNG
// (pic.wbmp is the text page's), and bad.jpg, which holds text; gone.gif is
// not there.
bool WritePictures(const std::string& folder, const char* pbmtowbmp) {
    const std::string ppm = folder + "/colour.ppm";
    std::ofstream(ppm) << ColourPicture();
    std::ofstream(folder + "/bad.jpg") << "Not a picture at all.\n";
    // The three conversions read the same colour.ppm, which must be written and closed by now. The
    // first failure skips the rest.
    return Netpbm(pbmtowbmp, "pamtogif", ppm, folder + "/still.gif") &&
           Netpbm(pbmtowbmp, "pnmtojpeg", ppm, folder + "/photo.jpg") &&
           Netpbm(pbmtowbmp, "pnmtopng", ppm, folder + "/logo.png") && WriteAnimation(folder + "/anim.gif");
}

// The deck's compiled twin, as libwbxml2 writes it (WBXML 1.3, a string
// table).
bool CompileDeck(const std::string& folder) {
    // Reads deck.wml from the folder, so PageSiteStart has to write the deck before it calls this.
    const std::string command = std::string(R740_XML2WBXML) + " -v 1.3 -o " + folder + "/deck.wmlc " + folder +
                                "/deck.wml > /dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Runs a command line; whether it ended with 0.
bool Run(const std::string& command) { return std::system((command + " > /dev/null 2>&1").c_str()) == 0; }

// The decks, the text and the units' sources in `folder`, the units
// compiled by `compile` (the source's path, the unit's path).
template <class Compile>
bool WriteScripts(const std::string& folder, Compile compile) {
    std::error_code ec;
    // With an error code the call does not throw, and a folder that is already there is no error.
    std::filesystem::create_directories(folder, ec);
    if (ec) return false;
    std::ofstream(folder + "/script.wml") << kScriptDeck;
    std::ofstream(folder + "/wait.wml") << kWaitDeck;
    std::ofstream(folder + "/error.wml") << kErrorDeck;
    std::ofstream(folder + "/loop.wml") << kLoopDeck;
    std::ofstream(folder + "/greeting.txt") << kGreeting;
    // The units "check" and "bad" refer to helper.wmlsc by URL alone, which is why "check" can be
    // compiled before the helper exists.
    const std::pair<const char*, const char*> units[] = {
        {"check", kCheckUnit}, {"helper", kHelperUnit}, {"slow", kSlowUnit}, {"bad", kBadUnit}, {"loop", kLoopUnit}};
    for (const auto& [name, source] : units) {
        const std::string path = folder + "/" + name;
        std::ofstream(path + ".wmls") << source;
        // The unit must be on disk as well, since a tool could end with 0 and write nothing, or
        // write it under another name.
        if (!compile(path + ".wmls", path + ".wmlsc") || !std::filesystem::is_regular_file(path + ".wmlsc"))
            return false;
    }
    return true;
}

// A page of one line; with `link`, a link to it under the line.
std::string SmallPage(const std::string& title, const std::string& line, const std::string& link = "",
                      const std::string& linkText = "") {
    // Title, line and link go into the markup unescaped, so callers pass text that is already
    // valid HTML.
    const std::string a = link.empty() ? "" : "<p><a href=\"" + link + "\">" + linkText + "</a></p>";
    return "<html><head><title>" + title + "</title></head><body><p>" + line + "</p>" + a + "</body></html>\n";
}

}  // namespace

PageSite PageSiteStart(const char* script, const char* pbmtowbmp) {
    if (!script || !*script || !pbmtowbmp || !*pbmtowbmp) return {};
    std::string folder = "/tmp/r740-pages-XXXXXX";
    // mkdtemp replaces the six X's in the string itself, so folder holds the real name from here
    // on.
    if (!::mkdtemp(folder.data())) return {};
    std::ofstream(folder + "/page.html") << kPageSitePage;
    std::ofstream(folder + "/next.html") << kPageSiteNext;
    // Page 1 links to n2.html and so on up to page 13, whose link goes to missing.html, a file
    // that is not written.
    for (int n = 1; n <= 13; ++n)
        std::ofstream(folder + "/n" + std::to_string(n) + ".html")
            << SmallPage("Page " + std::to_string(n), "Page number " + std::to_string(n) + ".",
                         n < 13 ? "n" + std::to_string(n + 1) + ".html" : "missing.html",
                         n < 13 ? "Page " + std::to_string(n + 1) : "Gone page");
    // The bytes C3 A9 are the letter é in UTF-8, in the file's name as well as in the title.
    std::ofstream(folder + "/caf\xC3\xA9.html") << SmallPage("Caf\xC3\xA9", "A page with an accent in its name.");
    std::ofstream(folder + "/pictures.html") << kPageSitePictures;
    std::ofstream(folder + "/form.html") << PageSiteForm("get");
    std::ofstream(folder + "/formpost.html") << PageSiteForm("post");
    std::ofstream(folder + "/deck.wml") << kPageSiteDeck;
    std::ofstream(folder + "/fresh.wml") << kPageSiteFreshDeck;
    if (!WritePicture(folder, pbmtowbmp) || !WritePictures(folder, pbmtowbmp) || !CompileDeck(folder)) return {};
    // The log lies beside the folder and not in it, for example /tmp/r740-pages-AbC123.log, so it
    // is not among the site's pages.
    const std::string log = folder + ".log";
    pid_t pid = -1;
    // This waits until the server has printed its port. The pid is not passed on, as the child is
    // told to end with this program.
    const std::string port = PythonServerStart({script, folder, log}, &pid);
    if (port.empty()) return {};
    return {"http://127.0.0.1:" + port + "/", log, folder};
}

// Forks, runs the script with its standard output on a pipe, and blocks until the first line, the
// port, has come. When the child ends without printing, the read meets the end of the pipe and the
// port is empty, though *pid then holds the child's id and not -1. Linux ties the death signal to
// the thread that forked, so call this from a thread that lives as long as the server is needed.
std::string PythonServerStart(const std::vector<std::string>& args, pid_t* pid) {
    *pid = -1;
    // The list is built before the fork, so the child need not allocate memory, which could hang
    // if another thread held the allocator's lock. Its pointers refer to the strings in args, and
    // execv needs the null at the end.
    std::vector<char*> argv{const_cast<char*>("python3")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) return {};
    // Taken before the fork, so the child can tell its real parent from a process that adopted it.
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(out[0]);
        ::close(out[1]);
        return {};
    }
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // Had the parent died before prctl took effect, no signal would ever come. A changed
        // parent id shows that case, and the child leaves at once.
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execv("/usr/bin/python3", argv.data());
        ::_exit(127);
    }
    *pid = child;
    ::close(out[1]);
    // Reading one byte at a time stops right at the line end. The parent's copy of the write end
    // must be closed first, or a dead child would not bring the end of the pipe and this would
    // wait for ever. Nothing reads the pipe afterwards, so the script should print just this one
    // line there.
    std::string port;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(out[0]);
    return port;
}

// Works on a site that is already running, since it just adds files to the served folder. The
// second compiler's folder is written only when the first one succeeded.
bool PageSiteAddScripts(const PageSite& site, const char* wmlscR740, const char* kannelWmlsc) {
    if (site.folder.empty() || !wmlscR740 || !*wmlscR740 || !kannelWmlsc || !*kannelWmlsc) return false;
    const std::string ours = wmlscR740, kannel = kannelWmlsc;
    // The slow script's text, behind /hold/slow/.
    std::ofstream(site.folder + "/greeting.txt") << kGreeting;
    // Kannel's tool writes the unit beside the source, with a "c" added.
    return WriteScripts(site.folder + "/tessaly",
                        [&](const std::string& in, const std::string& out) {
                            return Run(ours + " -o " + out + " " + in);
                        }) &&
           WriteScripts(site.folder + "/wmlsc", [&](const std::string& in, const std::string&) {
               return Run(kannel + " " + in);
           });
}

// Writes and compiles the files in the order given, so a refused script stops the work before the
// files after it are written. On success *problem is left as it was, so callers judge by the
// returned URL. The pointer must not be null.
std::string PageSiteOfFiles(const char* prefix, const std::vector<std::pair<std::string, std::string>>& files,
                            const std::string& script, const std::string& wmlsc, std::string* problem) {
    std::string folder = std::string("/tmp/") + prefix + "-XXXXXX";
    // mkdtemp is tested last, so no folder is made when the script or the compiler is missing.
    if (script.empty() || wmlsc.empty() || !::mkdtemp(folder.data())) {
        *problem = "no page server or no wmlsc";
        return {};
    }
    for (const auto& [name, text] : files) {
        std::ofstream(folder + "/" + name) << text;
        if (!name.ends_with(".wmls")) continue;
        const std::string compile = wmlsc + " " + folder + "/" + name + " > /dev/null 2>&1";
        // The compiler adds a "c" to the source's name, so "a.wmls" must have produced "a.wmlsc".
        if (std::system(compile.c_str()) != 0 || !std::filesystem::is_regular_file(folder + "/" + name + "c")) {
            *problem = "wmlsc refused " + name;
            return {};
        }
    }
    pid_t pid = -1;
    const std::string port = PythonServerStart({script, folder, folder + ".log"}, &pid);
    if (port.empty()) {
        *problem = "the page server did not start";
        return {};
    }
    return "http://127.0.0.1:" + port + "/";
}
