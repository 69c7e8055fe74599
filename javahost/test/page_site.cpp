#include "page_site.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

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

const char kPageSiteNext[] =
    "<html><head><title>Second page</title></head><body><p>The second page.</p></body></html>\n";

namespace {

// A 24 x 16 picture: a frame and a diagonal, as pbmtowbmp writes it.
bool WritePicture(const std::string& folder, const char* pbmtowbmp) {
    std::string pbm = "P1\n24 16\n";
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 24; ++x) {
            const bool ink = y == 0 || y == 15 || x == 0 || x == 23 || x == y + 4;
            pbm += ink ? "1 " : "0 ";
        }
        pbm += "\n";
    }
    const std::string in = folder + "/pic.pbm";
    std::ofstream(in) << pbm;
    const std::string command = std::string(pbmtowbmp) + " " + in + " > " + folder + "/pic.wbmp 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

std::string SmallPage(const std::string& title, const std::string& line) {
    return "<html><head><title>" + title + "</title></head><body><p>" + line + "</p></body></html>\n";
}

}  // namespace

PageSite PageSiteStart(const char* script, const char* pbmtowbmp) {
    if (!script || !*script || !pbmtowbmp || !*pbmtowbmp) return {};
    std::string folder = "/tmp/r740-pages-XXXXXX";
    if (!::mkdtemp(folder.data())) return {};
    std::ofstream(folder + "/page.html") << kPageSitePage;
    std::ofstream(folder + "/next.html") << kPageSiteNext;
    for (int n = 1; n <= 13; ++n)
        std::ofstream(folder + "/n" + std::to_string(n) + ".html")
            << SmallPage("Page " + std::to_string(n), "Page number " + std::to_string(n) + ".");
    std::ofstream(folder + "/caf\xC3\xA9.html") << SmallPage("Caf\xC3\xA9", "A page with an accent in its name.");
    if (!WritePicture(folder, pbmtowbmp)) return {};
    const std::string log = folder + ".log";
    int out[2];
    if (::pipe(out) != 0) return {};
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) return {};
    if (child == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(1);
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl("/usr/bin/python3", "python3", script, folder.c_str(), log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    std::string port;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') port += c;
    ::close(out[0]);
    if (port.empty()) return {};
    return {"http://127.0.0.1:" + port + "/", log};
}
