package com.velto.vrx.test;

import com.velto.vrx.data.BrowserRequest;
import com.velto.vrx.data.BrowserResponse;
import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;
import com.velto.vrx.emulator.EmulatorWMLBrowser;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/** A page from a server on 127.0.0.1 opened on the booted phone the way the
 *  host opens one: the content and history listeners' calls in order and
 *  the server's log of the page and its image; then the form page, a WML
 *  deck, as text and compiled, with the WML context listener's calls, and
 *  the WMLScript units that cards call, compiled by both compilers. */
final class BrowserRoad {
    private static final long WAIT_MS = 60000;

    /** One listener call: its method and argument. */
    static final class Call {
        final String method;
        final Object value;

        Call(String method, Object value) {
            this.method = method;
            this.value = value;
        }

        @Override public String toString() { return method + "(" + value + ")"; }
    }

    static final BlockingQueue<Call> calls = new LinkedBlockingQueue<>();

    static final class Browser extends EmulatorBrowser {
        @Override public void browserRequestSent(BrowserRequest r) { calls.add(new Call("browserRequestSent", r)); }
        @Override public void browserResponseReceived(BrowserResponse r) {
            calls.add(new Call("browserResponseReceived", r));
        }
        @Override public void historyPushed(String url) { calls.add(new Call("historyPushed", url)); }
        @Override public void historyRefreshed(String url) { calls.add(new Call("historyRefreshed", url)); }
        @Override public void historyPopped() { calls.add(new Call("historyPopped", null)); }
        @Override public void historyBack() { calls.add(new Call("historyBack", null)); }
        @Override public void historyForward() { calls.add(new Call("historyForward", null)); }
        @Override public void historyCleared() { calls.add(new Call("historyCleared", null)); }
        @Override public void historyTrimmed() { calls.add(new Call("historyTrimmed", null)); }
    }

    /** The WML context listener: its calls join the others in order. */
    static final class WmlBrowser extends EmulatorWMLBrowser {
        @Override public void contextVariableChanged(String name, String value) {
            calls.add(new Call("contextVariableChanged", name + "=" + value));
        }
        @Override public void contextVariablesCleared() { calls.add(new Call("contextVariablesCleared", null)); }
    }

    private final String base;     // "http://127.0.0.1:PORT/"
    private final Path serverLog;  // the server's request lines
    private final Browser browser = new Browser();

    BrowserRoad(String base, Path serverLog) {
        this.base = base;
        this.serverLog = serverLog;
    }

    /** The next call of `method`; the calls before it are returned in
     *  `skipped`. Null when none came within the wait. */
    private static Call next(String method, List<Call> skipped) throws InterruptedException {
        final long end = System.currentTimeMillis() + WAIT_MS;
        for (;;) {
            final long left = end - System.currentTimeMillis();
            if (left <= 0) return null;
            final Call c = calls.poll(left, TimeUnit.MILLISECONDS);
            if (c == null) return null;
            if (c.method.equals(method)) return c;
            skipped.add(c);
        }
    }

    /** Whether the server has logged `line`, waiting for it. */
    private boolean serverSaw(String line) throws InterruptedException {
        final long end = System.currentTimeMillis() + WAIT_MS;
        for (;;) {
            try {
                if (Files.exists(serverLog) && Files.readAllLines(serverLog, StandardCharsets.UTF_8).contains(line))
                    return true;
            } catch (java.io.IOException e) {
                // The server appends while it is read: look again.
            }
            if (System.currentTimeMillis() > end) {
                try {
                    System.out.println("the server's log: " + Files.readAllLines(serverLog, StandardCharsets.UTF_8));
                } catch (java.io.IOException e) {
                    System.out.println("the server's log cannot be read: " + e);
                }
                return false;
            }
            Thread.sleep(20);
        }
    }

    /** The golden picture `name` of the browser's pictures. */
    private static String golden(String name) {
        return System.getenv("R740_BROWSER_GOLDEN_DIR") + "/" + name;
    }

    // The phone's keys by the host's key numbers.
    private static final int KEY_SELECT = 14, KEY_CLEAR = 15, KEY_BACK = 26, KEY_DOWN = 24, KEY_UP = 23;
    private final EmulatorDevice device = new EmulatorDevice();

    private void press(int key) {
        device.deviceSetKeyState(key, true);
        device.deviceSetKeyState(key, false);
    }

    /** Lets the server answer the held requests. */
    private void release() {
        try {
            final java.net.HttpURLConnection c =
                (java.net.HttpURLConnection) new java.net.URL(base + "release").openConnection();
            BootTest.check(c.getResponseCode() == 204, "the server released its held answers");
            c.disconnect();
        } catch (java.io.IOException e) {
            BootTest.check(false, "the server released its held answers: " + e);
        }
    }

    void run() throws InterruptedException {
        browser.registerContentListener();
        browser.registerHistoryListener();

        final String page = base + "page.html";
        browser.browserLoad(page, 0);
        final List<Call> skipped = new ArrayList<>();
        final Call sent = next("browserRequestSent", skipped);
        BootTest.check(sent != null && ((BrowserRequest) sent.value).getUrl().equals(page),
                    "browserLoad(" + page + ") gives browserRequestSent of it (" + sent + ")");
        final Call received = next("browserResponseReceived", skipped);
        final BrowserResponse response = received == null ? null : (BrowserResponse) received.value;
        BootTest.check(response != null && response.getStatus() == 200 &&
                        response.getContentType().startsWith("text/html") && response.getBody().length > 0,
                    "then browserResponseReceived with 200, text/html and the body (" + received + ")");
        final Call pushed = next("historyPushed", skipped);
        BootTest.check(pushed != null && page.equals(pushed.value), "then historyPushed(" + page + ") (" + pushed + ")");
        BootTest.check(serverSaw("GET /page.html"), "the server logged GET /page.html");
        BootTest.check(serverSaw("GET /pic.wbmp"), "the server logged GET /pic.wbmp (the page's image)");
        BootTest.expectDisplay(golden("page.png"));

        // The keys as the user presses them: select on the focused link
        // opens the next page, back returns to the first.
        press(KEY_SELECT);
        final Call second = next("historyPushed", skipped);
        BootTest.check(second != null && (base + "next.html").equals(second.value),
                    "select on the link: historyPushed(" + base + "next.html) (" + second + ")");
        BootTest.expectDisplay(golden("next.png"));
        press(KEY_BACK);
        final Call back = next("historyBack", skipped);
        BootTest.check(back != null, "back: historyBack (" + skipped + ")");
        BootTest.expectDisplay(golden("page.png"));
        press(KEY_DOWN);
        BootTest.expectDisplay(golden("page_down.png"));

        // A page that is not there, opened from the host: the host's open
        // first closed the page that showed (the clear key), so this is the
        // browser's first load, and a first load that fails closes the
        // browser: the error note, and once its soft key ends it the idle
        // screen.
        browser.browserLoad(base + "missing.html", 0);
        BootTest.check(serverSaw("GET /missing.html"), "the server logged GET /missing.html");
        BootTest.expectDisplay(golden("not_found.png"));
        press(KEY_BACK);
        BootTest.expectDisplay(System.getenv("R740_REGISTERED_GOLDEN"));

        // An answer held back: the wait note until it comes.
        browser.browserLoad(base + "held/next.html", 0);
        BootTest.check(serverSaw("GET /held/next.html"), "the server logged GET /held/next.html");
        BootTest.expectDisplay(golden("wait.png"));
        release();
        BootTest.expectDisplay(golden("next.png"));

        // A name with a letter beyond ASCII reaches the server in UTF-8 escapes.
        browser.browserLoad(base + "caf\u00e9.html", 0);
        BootTest.check(serverSaw("GET /caf%C3%A9.html"), "the server logged GET /caf%C3%A9.html");
        final String cafe = base + "caf%C3%A9.html";
        Call shown;
        do {
            shown = next("historyPushed", skipped);
        } while (shown != null && !cafe.equals(shown.value));
        BootTest.check(shown != null, "historyPushed(" + cafe + ")");

        // The picture page: each kind of picture the browser draws, and the
        // broken-picture sign where the server has none and where the body
        // is no picture.
        final String pictures = base + "pictures.html";
        browser.browserLoad(pictures, 0);
        final Call picturesPushed = next("historyPushed", skipped);
        BootTest.check(picturesPushed != null && pictures.equals(picturesPushed.value),
                    "historyPushed(" + pictures + ") (" + picturesPushed + ")");
        for (String p : new String[] {"still.gif", "anim.gif", "pic.wbmp", "photo.jpg", "logo.png", "gone.gif", "bad.jpg"})
            BootTest.check(serverSaw("GET /" + p), "the server logged GET /" + p + " (pictures.html)");
        BootTest.expectDisplay(golden("pictures.png"));

        // Thirteen pages in one visit, the first opened from the host and
        // each of the others by select on the link of the one before: the
        // history drops its oldest. (Each page opened from the host starts
        // a visit of its own.)
        skipped.clear();
        for (int n = 1; n <= 13; ++n) {
            final String url = base + "n" + n + ".html";
            if (n == 1) browser.browserLoad(url, 0);
            else press(KEY_SELECT);
            final Call p = next("historyPushed", skipped);
            BootTest.check(p != null && url.equals(p.value), "historyPushed(" + url + ") (" + p + ")");
        }
        BootTest.check(skipped.stream().anyMatch(c -> c.method.equals("historyTrimmed")) ||
                       next("historyTrimmed", skipped) != null, "thirteen pages: historyTrimmed (" + skipped + ")");
        // A link to a page that is not there: the error note; its soft key
        // ends it, and the page before shows again.
        BootTest.expectDisplay(golden("n13.png"));
        press(KEY_SELECT);
        BootTest.check(serverSaw("GET /missing.html"), "the server logged GET /missing.html");
        BootTest.expectDisplay(golden("not_found.png"));
        press(KEY_BACK);
        BootTest.expectDisplay(golden("n13.png"));

        formRoad(skipped);
        wmlRoad();
        if (System.getenv("R740_SCRIPT_PAGES") != null) {
            scriptRoad();
        } else {
            BootTest.check(false, "the script decks are on the site (the two WMLScript compilers ran)");
        }

        browser.unregisterHistoryListener();
        browser.unregisterContentListener();
    }

    /** The next historyPushed of `url`, the calls before it skipped. */
    private static Call pushedOf(String url, List<Call> skipped) throws InterruptedException {
        Call c;
        do {
            c = next("historyPushed", skipped);
        } while (c != null && !url.equals(c.value));
        return c;
    }

    private void presses(int key, int times) {
        for (int i = 0; i < times; ++i) press(key);
    }


    /** The form page loaded from the host, its first frame. */
    private void openForm(String page, List<Call> skipped) throws InterruptedException {
        final String url = base + page;
        browser.browserLoad(url, 0);
        BootTest.check(pushedOf(url, skipped) != null, "historyPushed(" + url + ")");
        BootTest.expectDisplay(golden("form.png"));
    }

    /** Whether the server took the form with these pairs (as JSON). */
    private boolean sent(String method, String pairs) throws InterruptedException {
        return serverSaw("FORM " + method + " " + pairs);
    }

    // The focus moves from the code field, one step a down key: PIN, note,
    // city, tags, cheese, S, M, L, Send, Clear, the image submit.
    private static final int TO_CITY = 3, TO_CHEESE = 5, TO_SEND = 9, TO_CLEAR = 10;

    /** The form page on the phone: what the user does with its controls, by keys. */
    private void formRoad(List<Call> skipped) throws InterruptedException {
        final String initial = "[[\"code\", \"\"], [\"pin\", \"11\"], [\"note\", \"Hi\"], [\"city\", \"Oslo\"], "
                               + "[\"tags\", \"new\"], [\"size\", \"M\"], [\"go\", \"Send\"]]";
        // Sent untouched, by GET and by POST.
        openForm("form.html", skipped);
        BootTest.check(serverSaw("GET /form.html"), "the server logged GET /form.html");
        presses(KEY_DOWN, TO_SEND);
        press(KEY_SELECT);
        BootTest.check(sent("GET", initial), "the untouched form sent by GET: " + initial);
        openForm("formpost.html", skipped);
        presses(KEY_DOWN, TO_SEND);
        press(KEY_SELECT);
        BootTest.check(sent("POST", initial), "the same form sent by POST");

        // The cheese ticked; S, then S again: a checked radio button stays
        // checked.
        openForm("form.html", skipped);
        presses(KEY_DOWN, TO_CHEESE);
        press(KEY_SELECT);
        press(KEY_DOWN);
        press(KEY_SELECT);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_checked.png"));
        presses(KEY_DOWN, TO_SEND - TO_CHEESE - 1);
        press(KEY_SELECT);
        final String checked = "[[\"code\", \"\"], [\"pin\", \"11\"], [\"note\", \"Hi\"], [\"city\", \"Oslo\"], "
                               + "[\"tags\", \"new\"], [\"extra\", \"cheese\"], [\"size\", \"S\"], [\"go\", \"Send\"]]";
        BootTest.check(sent("GET", checked), "the ticked form sent by GET: " + checked);

        // Reset: the changes undone, the form sent as it came.
        openForm("form.html", skipped);
        presses(KEY_DOWN, TO_CHEESE);
        press(KEY_SELECT);
        press(KEY_DOWN);
        press(KEY_SELECT);
        presses(KEY_DOWN, TO_CLEAR - TO_CHEESE - 1);
        press(KEY_SELECT);
        press(KEY_UP);
        press(KEY_SELECT);
        BootTest.check(waitSent("GET", initial, 2), "after reset the form sends its first values");

        // The code field in the phone's editor: four digits typed, the
        // select key accepts them (the right soft key ends the editor
        // leaving the field as it was); the field shows them in its format
        // and the form sends them so.
        openForm("form.html", skipped);
        // First three digits for the format's four: the form refuses
        // "12-3" with the note of a value not acceptable, whose soft key
        // ends it; the editor opens again with what was typed; three clear
        // keys empty it and a fourth on the empty editor leaves it: the
        // field keeps its old, empty value.
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_editor.png"));
        press(1); press(2); press(3);
        BootTest.expectDisplay(golden("form_editor_123.png"));
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_refused.png"));
        press(KEY_BACK);
        BootTest.expectDisplay(golden("form_editor_123.png"));
        presses(KEY_CLEAR, 4);
        BootTest.expectDisplay(golden("form.png"));
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_editor.png"));
        press(5); press(6); press(7); press(8);
        BootTest.expectDisplay(golden("form_editor_5678.png"));
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_code.png"));
        presses(KEY_DOWN, TO_SEND);
        press(KEY_SELECT);
        final String coded = "[[\"code\", \"56-78\"], [\"pin\", \"11\"], [\"note\", \"Hi\"], [\"city\", \"Oslo\"], "
                             + "[\"tags\", \"new\"], [\"size\", \"M\"], [\"go\", \"Send\"]]";
        BootTest.check(sent("GET", coded), "the typed code sent by GET: " + coded);

        // The select lists: Tromso chosen inside the North group; of the
        // tags, "new" taken off and "hot" of the Taste group put on. Each
        // step waits for the list or the page it brings.
        openForm("form.html", skipped);
        presses(KEY_DOWN, TO_CITY);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_city_list.png"));
        press(KEY_DOWN);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_city_north.png"));
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_city.png"));
        press(KEY_DOWN);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_tags_list.png"));
        press(KEY_SELECT);
        press(KEY_DOWN);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_tags_taste.png"));
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_tags_hot.png"));
        press(KEY_BACK);
        BootTest.expectDisplay(golden("form_tags_top.png"));
        press(KEY_BACK);
        BootTest.expectDisplay(golden("form_chosen.png"));
        presses(KEY_DOWN, TO_SEND - TO_CITY - 1);
        press(KEY_SELECT);
        final String chosen = "[[\"code\", \"\"], [\"pin\", \"11\"], [\"note\", \"Hi\"], [\"city\", \"tro\"], "
                              + "[\"tags\", \"hot\"], [\"size\", \"M\"], [\"go\", \"Send\"]]";
        BootTest.check(sent("GET", chosen), "the chosen options sent by GET: " + chosen);

        // The host opens another page while the select list is open: its
        // clear key first closes the list unanswered (the page under it
        // takes the next press without a change, so the presses end there),
        // then the new page comes.
        openForm("form.html", skipped);
        presses(KEY_DOWN, TO_CITY);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_city_list.png"));
        browser.browserLoad(base + "next.html", 0);
        BootTest.check(pushedOf(base + "next.html", skipped) != null, "the host's page while the select list is open");
        BootTest.expectDisplay(golden("next.png"));

        // Last: the same with the editor, four digits typed: the clear
        // presses take them and close it.
        openForm("form.html", skipped);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("form_editor.png"));
        press(5); press(6); press(7); press(8);
        BootTest.expectDisplay(golden("form_editor_5678.png"));
        browser.browserLoad(base + "next.html", 0);
        BootTest.check(pushedOf(base + "next.html", skipped) != null, "the host's page while the editor is open");
        BootTest.expectDisplay(golden("next.png"));
    }

    /** How often the server logged `line` so far. */
    private int countLogged(String line) {
        try {
            return (int) Files.readAllLines(serverLog, StandardCharsets.UTF_8).stream().filter(l -> l.equals(line)).count();
        } catch (java.io.IOException e) {
            return -1;
        }
    }

    /** Whether a call of `method` with `value` (any when null) is among
     *  `skipped` or comes within the wait; the calls it passes join
     *  `skipped`. */
    private static boolean saw(String method, Object value, List<Call> skipped) throws InterruptedException {
        for (Call c : skipped)
            if (c.method.equals(method) && (value == null || value.equals(c.value))) return true;
        Call c;
        do {
            c = next(method, skipped);
        } while (c != null && value != null && !value.equals(c.value));
        return c != null;
    }

    /** A deck loaded from the host: request, response of `type` and history
     *  push of its URL in that order, then its first card on the display. */
    private void openDeck(String name, String type) throws InterruptedException {
        final String url = base + name;
        final List<Call> skipped = new ArrayList<>();
        browser.browserLoad(url, 0);
        // Each after the one before (a late call of the page before passes).
        Call sent;
        do {
            sent = next("browserRequestSent", skipped);
        } while (sent != null && !((BrowserRequest) sent.value).getUrl().equals(url));
        BootTest.check(sent != null, "browserLoad(" + url + ") gives browserRequestSent of it (" + skipped + ")");
        Call received;
        do {
            received = next("browserResponseReceived", skipped);
        } while (received != null && !((BrowserResponse) received.value).getRequestUrl().equals(url));
        final BrowserResponse response = received == null ? null : (BrowserResponse) received.value;
        BootTest.check(response != null && response.getStatus() == 200 && response.getContentType().startsWith(type),
                    "then browserResponseReceived with 200 and " + type + " (" + received + ")");
        final Call pushed = pushedOf(url, skipped);
        BootTest.check(pushed != null, "then historyPushed(" + url + ") (" + skipped + ")");
        BootTest.check(serverSaw("GET /" + name), "the server logged GET /" + name);
        BootTest.expectDisplay(golden("deck_c1.png"));
    }

    /** From the first card to the second by `key`: one more history entry
     *  ending in "#c2", the second card shown, nothing asked of the server. */
    private void toSecondCard(String name, int key, String how, List<Call> skipped) throws InterruptedException {
        // An access key fires when its digit is held (a short press is the
        // digit itself): the key stays down until the card has come.
        final boolean digit = key >= 1 && key <= 10;
        if (digit) {
            device.deviceSetKeyState(key, true);
        } else {
            press(key);
        }
        final Call pushed = next("historyPushed", skipped);
        if (digit) device.deviceSetKeyState(key, false);
        BootTest.check(pushed != null && ((String) pushed.value).endsWith("#c2"),
                    how + ": historyPushed of " + name + "#c2 (" + pushed + ")");
        BootTest.expectDisplay(golden("deck_c2.png"));
        BootTest.check(countLogged("GET /" + name) == 1,
                    how + ": the second card of " + name + " is not asked of the server again (" + countLogged("GET /" + name) + " GETs)");
        // Back: the first card again.
        press(KEY_BACK);
        BootTest.expectDisplay(golden("deck_c1.png"));
    }

    /** The WML deck on the phone: as text and compiled, its link by its
     *  access key and by select, back, and the WML context listener's calls
     *  (the link's setvar, the new context of another deck). */
    private void wmlRoad() throws InterruptedException {
        final WmlBrowser wml = new WmlBrowser();
        wml.registerWMLContextListener();
        calls.clear();

        openDeck("deck.wml", "text/vnd.wap.wml");
        final List<Call> skipped = new ArrayList<>();
        // The focus rests on the link: select follows it.
        toSecondCard("deck.wml", KEY_SELECT, "select on the link", skipped);
        BootTest.check(saw("contextVariableChanged", "from=c1", skipped),
                    "the link's setvar: contextVariableChanged(from, c1) (" + skipped + ")");

        openDeck("deck.wmlc", "application/vnd.wap.wmlc");
        toSecondCard("deck.wmlc", KEY_SELECT, "select on the link of the compiled deck", skipped);

        // A card with newcontext="true": the variables go.
        skipped.clear();
        final String fresh = base + "fresh.wml";
        browser.browserLoad(fresh, 0);
        BootTest.check(pushedOf(fresh, skipped) != null, "historyPushed(" + fresh + ")");
        BootTest.check(saw("contextVariablesCleared", null, skipped),
                    "a new context: contextVariablesCleared (" + skipped + ")");
        wml.unregisterWMLContextListener();
    }

    /** Whether the server logged the form with these pairs `times` times, waiting for it. */
    private boolean waitSent(String method, String pairs, int times) throws InterruptedException {
        final long end = System.currentTimeMillis() + WAIT_MS;
        while (countSent(method, pairs) < times) {
            if (System.currentTimeMillis() > end) return false;
            Thread.sleep(20);
        }
        return true;
    }

    /** How often the server logged the form with these pairs. */
    private int countSent(String method, String pairs) {
        try {
            return (int) Files.readAllLines(serverLog, StandardCharsets.UTF_8).stream()
                .filter(l -> l.equals("FORM " + method + " " + pairs)).count();
        } catch (java.io.IOException e) {
            return 0;
        }
    }

    // ---- WMLScript from a card ----

    /** The context listener's calls among `seen`, as "name=value" and "cleared". */
    private static List<String> contextCalls(List<Call> seen) {
        final List<String> out = new ArrayList<>();
        for (Call c : seen) {
            if (c.method.equals("contextVariableChanged")) out.add((String) c.value);
            if (c.method.equals("contextVariablesCleared")) out.add("cleared");
        }
        return out;
    }

    /** A deck of the script folders: its first card shown as `golden`. */
    private void openScriptDeck(String path, String golden, List<Call> skipped) throws InterruptedException {
        final String url = base + path;
        browser.browserLoad(url, 0);
        BootTest.check(pushedOf(url, skipped) != null, "historyPushed(" + url + ")");
        BootTest.expectDisplay(golden(golden));
    }

    // What the check script leaves, in the order the host hears it: the
    // link's setvar (committed before the script runs), the new context,
    // then the script's four setVar calls.
    private static final List<String> CHECK_CALLS = List.of(
        "from=start", "cleared", "from=start", "sum=2a", "text=Hello from the PC", "ok=true");

    /** The check script of one compiler's folder: the link's go with its
     *  setvar calls check.wmlsc#run(1,'a'); the script reads the variable,
     *  starts a new context, sets variables, calls helper.wmlsc, loads
     *  greeting.txt, asks Dialogs.confirm (answered with its first button)
     *  and goes to #done, which shows the values.
     *  Returns the context listener's calls. */
    private List<String> checkScript(String folder) throws InterruptedException {
        final List<Call> skipped = new ArrayList<>();
        calls.clear();
        openScriptDeck(folder + "/script.wml", "script_start.png", skipped);
        skipped.clear();
        final String before = BootTest.confirmShown();
        final int asked = Integer.parseInt(before.substring(0, before.indexOf(':')));
        press(KEY_SELECT);
        // The question is answered with its first button ("Yes", key A) as
        // the user answers it: the script goes on.
        BootTest.check(BootTest.confirmAnswer(2), folder + ": the script's confirmation is shown");
        final Call done = pushedOf(base + folder + "/script.wml#done", skipped);
        BootTest.check(done != null, folder + ": the script's go: historyPushed of script.wml#done (" + skipped + ")");
        BootTest.expectDisplay(golden("script_done.png"));
        for (String p : new String[] {"check.wmlsc", "helper.wmlsc", "greeting.txt"})
            BootTest.check(serverSaw("GET /" + folder + "/" + p), folder + ": the server logged GET /" + folder + "/" + p);
        // Dialogs.confirm reached the user through the application
        // services' confirmation dialog, answered with its first button
        // ("Yes": ok is true).
        final String confirm = (asked + 1) + ":Show the values?|Yes|No";
        BootTest.check(BootTest.confirmShown().equals(confirm),
                       folder + ": the confirmation dialog asked once more: " + confirm + " (" + BootTest.confirmShown() + ")");
        final List<String> heard = contextCalls(skipped);
        BootTest.check(heard.equals(CHECK_CALLS), folder + ": the host heard " + CHECK_CALLS + " (" + heard + ")");
        return heard;
    }

    /** WMLScript units called from cards, each compiled by both compilers
     *  and run to the same end; then, on our compiler's units, a link while
     *  a script waits, a script that fails, a script that yields. */
    private void scriptRoad() throws InterruptedException {
        final WmlBrowser wml = new WmlBrowser();
        wml.registerWMLContextListener();
        final List<String> ours = checkScript("tessaly");
        final List<String> kannel = checkScript("wmlsc");
        BootTest.check(ours.equals(kannel), "both compilers' units leave the same variables (" + ours + ", " + kannel + ")");

        // A link while the script waits for its text: refused (166, the
        // note of a refused action), no navigation; the script's own go
        // comes once the server answers.
        final List<Call> skipped = new ArrayList<>();
        openScriptDeck("tessaly/wait.wml", "script_wait.png", skipped);
        press(KEY_SELECT);
        BootTest.check(serverSaw("GET /hold/slow/greeting.txt"), "the slow script asked for its text");
        BootTest.check(BootTest.scriptBusyStatus() == 166, "while the script waits, a navigation gets 166 ("
                       + BootTest.scriptBusyStatus() + ")");
        press(KEY_DOWN);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("script_error_note.png"));
        press(KEY_BACK);
        releaseKey("slow");
        skipped.clear();
        final Call waited = next("historyPushed", skipped);
        BootTest.check(waited != null && (base + "tessaly/wait.wml#done").equals(waited.value),
                       "after the answer the script's go, not the link's: historyPushed of wait.wml#done (" + waited + ")");
        BootTest.expectDisplay(golden("script_waited.png"));

        // A script that fails after asking for a go: the error note, and
        // the card stays (no history entry, #done not shown).
        openScriptDeck("tessaly/error.wml", "script_error_start.png", skipped);
        calls.clear();
        press(KEY_SELECT);
        BootTest.check(serverSaw("GET /tessaly/bad.wmlsc"), "the server logged GET /tessaly/bad.wmlsc");
        // The unit lacks the function it calls: the note says so.
        BootTest.expectDisplay(golden("script_function_note.png"));
        press(KEY_BACK);
        BootTest.expectDisplay(golden("script_error_start.png"));
        final List<Call> after = new ArrayList<>();
        calls.drainTo(after);
        BootTest.check(after.stream().noneMatch(c -> c.method.equals("historyPushed")),
                       "the failed script navigates nowhere (" + after + ")");

        // About a thousand instructions: the script gives control back
        // twice, each a continue query answered.
        openScriptDeck("tessaly/loop.wml", "script_loop_start.png", skipped);
        final int continues = BootTest.scriptContinues();
        press(KEY_SELECT);
        BootTest.check(pushedOf(base + "tessaly/loop.wml#done", skipped) != null, "the loop's go: historyPushed of loop.wml#done");
        BootTest.expectDisplay(golden("script_loop_done.png"));
        BootTest.check(BootTest.scriptContinues() - continues == 2,
                       "the loop made two continue round trips (" + (BootTest.scriptContinues() - continues) + ")");
        wml.unregisterWMLContextListener();
    }

    /** Lets the server answer the requests held under /hold/KEY/. */
    private void releaseKey(String key) {
        try {
            final java.net.HttpURLConnection c =
                (java.net.HttpURLConnection) new java.net.URL(base + "release/" + key).openConnection();
            BootTest.check(c.getResponseCode() == 204, "the server released its answers held under " + key);
            c.disconnect();
        } catch (java.io.IOException e) {
            BootTest.check(false, "the server released its answers held under " + key + ": " + e);
        }
    }
}
