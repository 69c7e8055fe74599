// The browser tests' site: the pages and the picture written to a fresh
// folder at test time (the picture by pbmtowbmp), served by page_server.py
// on 127.0.0.1 in a process that ends with the test program (and removes
// the folder and the log then).
//
//   page.html    a titled XHTML page: a line of text, the picture pic.wbmp,
//                links to next.html and n1.html and six short lines
//   pictures.html  a GIF, an animated GIF (two frames, 200 ms each, played
//                twice), the WBMP, a JPEG, a PNG (netpbm and giflib write
//                them), gone.gif, which the server answers with 404, and
//                bad.jpg, a text the image engine refuses
//   form.html    a form of every control (text with the format NN\-NN and
//                maxlength 4, password, text area, a single and a multiple
//                select with option groups, check box, radio group, submit,
//                reset, image submit) sent by GET to sent.cgi
//   formpost.html  the same form sent by POST
//   sent.cgi     takes a form (GET or POST): its pairs are logged as
//                'FORM GET [["name", "value"], ...]'
//   deck.wml     a WML deck of two cards: c1 (its title, a line of text and
//                a link with access key 1 whose go to #c2 sets the variable
//                "from" to "c1") and c2, a line of text
//   deck.wmlc    the same deck compiled by libwbxml2's xml2wbxml (WBXML 1.3)
//   fresh.wml    a deck whose card starts a new context (newcontext="true")
//   next.html    the second page
//   n1.html ...  n13.html: small pages of their own, one line each and a
//                link under it, each to the next; n13's to missing.html
//   café.html    a page whose name the URL carries as "caf%C3%A9.html"
//   /held/...    any page, answered once /release has been asked for
//   /hold/KEY/...  any page, answered once /release/KEY has been asked for
//   (others)     404
//
// With the scripts added (PageSiteAddScripts), two folders hold the same
// decks and WMLScript units, compiled by our wmlsc-r740 in tessaly/ and by
// Kannel's wmlsc in wmlsc/:
//   script.wml   card "start": a link whose go sets "from" to "start" and
//                calls check.wmlsc#run(1,'a'); card "done" shows from, sum,
//                text and ok
//   check.wmlsc  run(n, s): reads "from", starts a new context, sets "from"
//                again, "sum" to helper.wmlsc#twice(n) + s, "text" to the
//                text of greeting.txt (URL.loadString), "ok" to the answer
//                of Dialogs.confirm, and goes to #done
//   helper.wmlsc twice(n): n * 2
//   greeting.txt a line of text/plain (also at the top of the site)
//   wait.wml     card "start": a link calling slow.wmlsc#wait() and a link
//                to #other; cards "other" and "done"
//   slow.wmlsc   wait(): loads /hold/slow/greeting.txt (held until
//                /release/slow), sets "text" to it and goes to #done
//   error.wml    card "start": a link calling bad.wmlsc#bad(); card "done"
//   bad.wmlsc    bad(): asks for a go to #done, then calls a function that
//                helper.wmlsc does not have
//   loop.wml     card "start": a link calling loop.wmlsc#spin(); card
//                "done" shows "spun"
//   loop.wmlsc   spin(): a loop of a thousand instructions (our compiler's
//                unit), then sets
//                "spun" to its count and goes to #done
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct PageSite {
    std::string base;  // "http://127.0.0.1:PORT/"; empty when not started
    std::string log;   // the server's request lines ("GET /page.html")
    std::string folder;  // where the pages are
};

// Runs `python3 args...` (the script first) in a process that ends with
// this program; the port the server prints on its first line, empty when
// it printed none. The process's id goes to *pid (-1 when none started).
std::string PythonServerStart(const std::vector<std::string>& args, pid_t* pid);

// Starts the site with the server script and the pbmtowbmp program; an
// empty base when either is missing or the start fails (xml2wbxml among
// them).
PageSite PageSiteStart(const char* script, const char* pbmtowbmp);

// Writes the script decks and units into the site's folders tessaly/ and
// wmlsc/, the units compiled by the two tools (paths of wmlsc-r740 and of
// Kannel's wmlsc); false when either is missing or refuses a unit.
bool PageSiteAddScripts(const PageSite& site, const char* wmlscR740, const char* kannelWmlsc);

// A site of a test's own: `files` (name, text) written to a fresh folder
// named after `prefix` under /tmp, each WMLScript unit among them (".wmls")
// compiled by Kannel's wmlsc (`wmlsc`) beside its source, served by the
// page server `script` on 127.0.0.1. The base URL, empty on failure, when
// `problem` says what failed.
std::string PageSiteOfFiles(const char* prefix, const std::vector<std::pair<std::string, std::string>>& files,
                            const std::string& script, const std::string& wmlsc, std::string* problem);

// The pages' texts, for tests that check what the phone shows of them.
extern const char kPageSitePage[];
extern const char kPageSiteNext[];
extern const char kPageSitePictures[];
extern const char kPageSiteDeck[];
extern const char kPageSiteFreshDeck[];
// The form page sent by the method ("get" or "post").
std::string PageSiteForm(const std::string& method);
