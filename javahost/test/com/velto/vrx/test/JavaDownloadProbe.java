package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayDeque;
import java.util.Arrays;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;

/** MIDlet suites downloaded over the air on the phone booted through the
 *  host classes, as a user meets them. Each suite (MIDLET below, a canvas
 *  that counts its starts in a record store, '#' ends it) is compiled by
 *  the JDK against the phone's class library and packed by jar at test
 *  time into the folder that the test's server (ota_server.py on
 *  127.0.0.1, R740_OTA_BASE, R740_OTA_DIR) serves; each descriptor names
 *  its JAR relatively and the server's /notify as its install-notify URL.
 *  The host's browser opens a descriptor's http URL (browserLoad): the
 *  download query (UI text 773 with name, version, size and vendor) is
 *  answered yes, the JAR is fetched with the Java types' Accept header,
 *  "900 Success" is posted as text/plain, the suite's folder lies in
 *  "applications" with the Java header {1, 0, 1, 0, 0xFF}, the run query
 *  (733) starts the MIDlet (its frame against the golden) and the
 *  download's exit record is {0, 1, 0, 1}. A game with user setting 24 at
 *  1 goes to "games" (run query 617). Then the failures: a JAR one byte
 *  longer than its size (904, note 744), another name in the manifest
 *  (905, note 744), profile MIDP-2.0 (906, note 740), a descriptor of 5001
 *  bytes (note 742, no JAR; 5000 bytes are taken), a type with a charset
 *  handed over by a test starter (note 743, no request), a JAR answered 404
 *  (the load-error note with the text of 404, then 901), and with the
 *  JAR's answer held half sent by the server, the progress panel's Stop
 *  (exit reason 2, no report) and Cancel (902, exit reason 0). Then Update
 *  from the suite's options (through the Java menu test's pictures):
 *  version 1.1 replaces the copy and keeps its record store; the same
 *  version again asks with UI text 780 and loads no JAR; a suite whose
 *  descriptor has "dummy.jar" and no download URL gives note 738 and no
 *  request. Last, with the property "provisioning", a descriptor opened
 *  as a host file URL installs from the host's files, and one whose JAR
 *  file is missing ends its run. The confirmation queries are the
 *  stand-in's, held until the driver answers them. Whole
 *  LCD frames against the goldens R740_OTA_GOLDEN_DIR/ota_*.png; every
 *  wait is bounded. run() returns the failed checks. */
public final class JavaDownloadProbe {
    private static final long STATE_WAIT_MS = 60000;
    private static final int WAIT_MS = 60000;
    private static final long FRAME_WAIT_MS = 60000;
    private static final long SETTLE_MS = 3000;
    private static final int SIZE = 128;

    static final String JAD_TYPE = "text/vnd.sun.j2me.app-descriptor";
    /** The Accept header of the Java content loader's requests. */
    static final String JAVA_TYPES =
        "text/vnd.sun.j2me.app-descriptor, application/java, application/java-archive, application/x-java-archive";
    // The queries keep their default labels: "OK" on the left soft key
    // answers 2, "Back" on the right 1.
    private static final int QUERY_YES = 2;
    private static final int QUERY_BACK = 1;
    private static final int KEY_5 = 5, KEY_POUND = 11, KEY_END = 15, KEY_DOWN = 24, KEY_SOFT_LEFT = 25,
                             KEY_SOFT_RIGHT = 26;
    private static final int ROWS_BEFORE_JAVA = 6, UPDATE_ROW = 3;
    private static int queries;  // confirmation queries started so far

    // The server's log (ota_site.h).
    static native boolean otaSaw(String line, int ms);
    static native String otaLog();
    static native int otaRequests(String requestLine);
    static native String otaHeader(String requestLine, int nth, String name);
    static native String otaBody(String requestLine, int nth);
    // The MIDlet road's natives (jvm_midlet_road.h).
    static native boolean midletLaunched(int ms);
    static native boolean midletPrinted(String line, int ms);
    static native boolean midletClosed(int ms);
    static native int[] midletZone();
    /** The suite folders in "applications" (kind 0) or "games" (kind 1),
     *  one a line: "NAME b0 b1 b2 b3 b4" with the first five bytes of the
     *  Java header of its descriptor ("NAME -" without one). */
    static native String suiteFolders(int kind);
    /** "N|question|first|second" of the last confirmation query once more
     *  than `after` were started (within `ms`; a text id reads "#ID");
     *  null when none came. The queries wait for queryAnswer. */
    static native String queryAfter(int after, int ms);
    /** Answers the open confirmation query (2 its left soft key, 1 its
     *  right, 5 the End key);
     *  false when none was open. */
    static native boolean queryAnswer(int answer);
    /** Selects the built-in product settings `variant` (1 to 10; a fresh
     *  phone has none): whether it was taken. */
    static native boolean userSettingsVariant(int variant);
    /** Sets a user setting (index 0) for this run: whether it was taken. */
    static native boolean userSettingSet(int type, int value);
    /** Watches the exit records the download delegate reports to the
     *  content subscriber: false without a subscriber. */
    static native boolean watchExits();
    /** Starts a download delegate as the content subscriber does, with the
     *  bytes of the host file `file`, the content URL `url` and the type
     *  `mime`; its exit record goes with the subscriber's. */
    static native boolean startDownload(String file, String url, String mime);
    /** The UI texts of the download delegate's notes shown so far ("744 0",
     *  0 the load-error note) on the first line; with `traces` its traces
     *  after it, one a line. */
    static native String downloadViews(boolean traces);
    /** The exit records reported so far, "reason jar-loaded already-latest
     *  installed" a line, once more than `after` are there (within `ms`). */
    static native String downloadExits(int after, int ms);
    /** Stores the descriptor and JAR host files in "applications" as the
     *  phone stores a suite: whether they were stored. */
    static native boolean installSuite(String jad, String jar);

    private static final BlockingQueue<Integer> states = new LinkedBlockingQueue<>();

    // Every frame the display listener got since the last one a check
    // matched (at most FRAMES_KEPT, the oldest dropped first).
    private static final int FRAMES_KEPT = 1024;
    private static final Object frameLock = new Object();
    private static final ArrayDeque<BufferedImage> pending = new ArrayDeque<>();
    private static BufferedImage lastFrame;
    private static int frames;

    static final class Device extends EmulatorDevice {
        @Override public void deviceStateChanged(int state) { states.add(state); }

        @Override public void deviceLCDChanged(int depth, byte[] frame) {
            final BufferedImage image = BootTest.decode(depth, frame);
            synchronized (frameLock) {
                ++frames;
                if (image != null) {
                    lastFrame = image;
                    pending.addLast(image);
                    if (pending.size() > FRAMES_KEPT) pending.removeFirst();
                }
                frameLock.notifyAll();
            }
        }
    }

    private static Device device;

    private static void press(int key) {
        device.deviceSetKeyState(key, true);
        device.deviceSetKeyState(key, false);
    }

    private static String golden(String name) {
        return System.getenv("R740_OTA_GOLDEN_DIR") + "/ota_" + name + ".png";
    }

    private static boolean expectDisplay(String name) throws InterruptedException {
        return expectPicture(golden(name));
    }

    /** Waits until a frame after the one the previous check matched shows
     *  the golden picture at `path` (the whole LCD). Without the golden (a
     *  new picture is being made) the frame the display settled on is
     *  written beside it and the check fails; on a mismatch the last frame
     *  is written. */
    private static boolean expectPicture(String path) throws InterruptedException {
        BufferedImage want = null;
        try {
            if (new File(path).exists()) want = ImageIO.read(new File(path));
        } catch (IOException e) {
            System.out.println("cannot read " + path + ": " + e.getMessage());
        }
        final long end = System.currentTimeMillis() + FRAME_WAIT_MS;
        boolean match = false;
        BufferedImage shown;
        synchronized (frameLock) {
            for (int seen = -1; want == null && seen != frames && System.currentTimeMillis() < end;) {
                seen = frames;
                frameLock.wait(SETTLE_MS);
            }
            while (true) {
                while (!pending.isEmpty() && !match) match = BootTest.same(pending.removeFirst(), want);
                final long left = end - System.currentTimeMillis();
                if (match || left <= 0 || want == null) break;
                frameLock.wait(left);
            }
            shown = lastFrame;
        }
        if (!match && shown != null) {
            final File actual = new File(path.replaceAll("\\.png$", "") + ".actual.png");
            try {
                ImageIO.write(shown, "png", actual);
                System.out.println("the last frame is in " + actual);
            } catch (IOException e) {
                System.out.println("the last frame could not be written: " + e.getMessage());
            }
        }
        BootTest.check(match, "a frame equals " + path);
        return match;
    }

    // ---- The suite, made at test time ----

    /** The MIDlet of every suite: on each start it adds a record to its
     *  record store "tally" and prints how many it holds; its canvas, white
     *  in a black frame, shows one green bar per record and one more for
     *  each '5'; '#' ends it. */
    static final String MIDLET = """
        import javax.microedition.lcdui.Canvas;
        import javax.microedition.lcdui.Display;
        import javax.microedition.lcdui.Graphics;
        import javax.microedition.midlet.MIDlet;
        import javax.microedition.rms.RecordStore;

        public class Tally extends MIDlet {
            private Board board;

            protected void startApp() {
                int records = -1;
                try {
                    RecordStore store = RecordStore.openRecordStore("tally", true);
                    store.addRecord(new byte[] {1}, 0, 1);
                    records = store.getNumRecords();
                    store.closeRecordStore();
                } catch (Exception e) {
                    System.out.println("record store: " + e);
                }
                System.out.println("records " + records);
                if (board == null) board = new Board(this, records);
                Display.getDisplay(this).setCurrent(board);
            }

            protected void pauseApp() {}

            protected void destroyApp(boolean unconditional) {}

            void end() {
                System.out.println("ending");
                notifyDestroyed();
            }
        }

        class Board extends Canvas {
            private final Tally midlet;
            private final int records;
            private int presses;

            Board(Tally midlet, int records) {
                this.midlet = midlet;
                this.records = records;
            }

            protected void paint(Graphics g) {
                g.setColor(0xFFFFFF);
                g.fillRect(0, 0, getWidth(), getHeight());
                g.setColor(0x000000);
                g.drawRect(0, 0, getWidth() - 1, getHeight() - 1);
                g.setColor(0x00A000);
                for (int i = 0; i < records + presses; ++i) g.fillRect(10, 10 + 12 * i, 60, 8);
                System.out.println("paint " + presses);
            }

            protected void keyPressed(int key) {
                if (key == KEY_NUM5) {
                    presses++;
                    repaint();
                } else if (key == KEY_POUND) {
                    midlet.end();
                }
            }
        }
        """;

    private static boolean run(List<String> command, Path log) throws IOException, InterruptedException {
        final Process p = new ProcessBuilder(command).redirectErrorStream(true).redirectOutput(log.toFile()).start();
        if (!p.waitFor(120, TimeUnit.SECONDS)) {
            p.destroyForcibly();
            System.out.println("timed out: " + command);
            return false;
        }
        if (p.exitValue() != 0)
            System.out.println(command + ": " + new String(Files.readAllBytes(log), StandardCharsets.UTF_8));
        return p.exitValue() == 0;
    }

    /** The attributes every suite's manifest and descriptor have. */
    static String attributes(String name, String version, String profile) {
        return "MIDlet-Name: " + name + "\nMIDlet-Version: " + version + "\nMIDlet-Vendor: Velto\n"
            + "MIDlet-1: " + name + ", , Tally\nMicroEdition-Profile: " + profile
            + "\nMicroEdition-Configuration: CLDC-1.0\n";
    }

    /** A suite of the MIDlet above compiled in `work` and packed as `file`.jar into
     *  `site` with its descriptor `file`.jad: the manifest holds
     *  `manifest`, the descriptor `descriptor` (attribute lines ending in
     *  "\n"), MIDlet-Jar-URL (`file`.jar, relative) and MIDlet-Jar-Size, the
     *  JAR's size plus `sizeDelta`. With `padTo` above 0 an attribute of
     *  filler makes the descriptor exactly `padTo` bytes. Returns the
     *  descriptor's path, or null when a step failed. */
    static Path makeSuite(Path work, Path site, String file, String manifest, String descriptor, int sizeDelta,
                          int padTo) throws IOException, InterruptedException {
        final String jdk = System.getenv("R740_JDK_BIN");
        final Path dir = work.resolve(file);
        final Path classes = dir.resolve("classes");
        Files.createDirectories(classes);
        final Path source = dir.resolve("Tally.java");
        Files.write(source, MIDLET.getBytes(StandardCharsets.US_ASCII));
        final Path log = dir.resolve("build.log");
        if (!run(Arrays.asList(jdk + "/javac", "-nowarn", "-Xlint:-options", "-source", "7", "-target", "7",
                               "-bootclasspath", System.getenv("R740_CLASSLIB_DIR"), "-d", classes.toString(),
                               source.toString()), log))
            return null;
        Files.write(dir.resolve("m.mf"), manifest.getBytes(StandardCharsets.US_ASCII));
        final Path jar = site.resolve(file + ".jar");
        if (!run(Arrays.asList(jdk + "/jar", "cfm", jar.toString(), dir.resolve("m.mf").toString(), "-C",
                               classes.toString(), "."), log))
            return null;
        String jad = (descriptor + "MIDlet-Jar-URL: " + file + ".jar\nMIDlet-Jar-Size: " + (Files.size(jar) + sizeDelta)
                      + "\n").replace("\n", "\r\n");
        if (padTo > 0) {
            final String head = "Velto-Filler: ";
            final int fill = padTo - jad.length() - head.length() - 2;
            if (fill < 1) return null;
            jad += head + "x".repeat(fill) + "\r\n";
        }
        final Path path = site.resolve(file + ".jad");
        Files.write(path, jad.getBytes(StandardCharsets.US_ASCII));
        return path;
    }

    /** The same attributes in the manifest and the descriptor, which also
     *  names the server's /notify as its install-notify URL. */
    static Path makeSuite(Path work, Path site, String base, String file, String name, String version)
        throws IOException, InterruptedException {
        final String common = attributes(name, version, "MIDP-1.0");
        return makeSuite(work, site, file, common, common + "MIDlet-Install-Notify: " + base + "notify\n", 0, 0);
    }

    /** Sets the server's per-path answers (ota_server.py). */
    static void overrides(Path site, String json) throws IOException {
        Files.write(site.resolve("overrides.json"), json.getBytes(StandardCharsets.UTF_8));
    }

    // ---- The user's road ----

    /** The descriptor opened by the host's browser reaches the server as a
     *  GET whose Accept header names the descriptor's type. */
    private static boolean openDescriptor(String base, String file) {
        final String url = base + file + ".jad";
        final String request = "GET /" + file + ".jad";
        final int before = otaRequests(request);
        new EmulatorBrowser().browserLoad(url, 0);
        final long end = System.currentTimeMillis() + WAIT_MS;
        while (otaRequests(request) == before && System.currentTimeMillis() < end) otaSaw(request, 50);
        final boolean got = otaRequests(request) > before;
        BootTest.check(got, "browserLoad(" + url + ") makes the phone ask the server for it");
        if (!got) return false;
        final String accept = otaHeader(request, before, "Accept");
        BootTest.check(accept != null && accept.contains(JAD_TYPE),
                       "the descriptor's GET accepts " + JAD_TYPE + " (Accept: " + accept + ")");
        return true;
    }

    private static void road(Path work, Path site, String base) throws IOException, InterruptedException {
        final Path jad = makeSuite(work, site, base, "app", "Abacus", "1.0");
        BootTest.check(jad != null, "the suite compiled and packed into the server's folder");
        if (jad == null) return;
        if (!openDescriptor(base, "app")) return;

        // The download query: UI text 773 with the suite's name, version,
        // size and vendor; yes loads the JAR.
        if (!expectQuery("the download query", null, "Abacus", "1.0", "Velto")) return;
        BootTest.check(queryAnswer(QUERY_YES), "the download query is answered yes");
        if (!otaSaw("GET /app.jar", WAIT_MS)) {
            BootTest.check(false, "the JAR is asked for:\n" + otaLog());
            return;
        }
        BootTest.check(JAVA_TYPES.equals(otaHeader("GET /app.jar", 0, "Accept")),
                       "the JAR's GET accepts the four Java types (" + otaHeader("GET /app.jar", 0, "Accept") + ")");
        // The install-notify report after the JAR: the status line with its
        // CR LF as text/plain.
        BootTest.check(otaSaw("POST /notify", WAIT_MS), "the install-notify report is posted");
        final String log = otaLog();
        BootTest.check(log.indexOf("GET /app.jar") >= 0 && log.indexOf("GET /app.jar") < log.indexOf("POST /notify"),
                       "the report follows the JAR's GET");
        BootTest.check("\"900 Success\\r\\n\"".equals(otaBody("POST /notify", 0)),
                       "the report says 900 Success (" + otaBody("POST /notify", 0) + ")");
        BootTest.check("text/plain".equals(otaHeader("POST /notify", 0, "Content-Type")),
                       "the report is text/plain (" + otaHeader("POST /notify", 0, "Content-Type") + ")");

        // The run query: UI text 733 (the suite went to "applications").
        if (!expectQuery("the run query", "#733")) return;
        final String folders = suiteFolders(0);
        BootTest.check(folders.matches("[^\n]*Abacus[^\n]* 1 0 1 0 255\n"),
                       "the suite's folder lies in \"applications\" with the Java header {1, 0, 1, 0, 0xFF} (" + folders + ")");
        BootTest.check(queryAnswer(QUERY_YES), "the run query is answered yes");
        BootTest.check(midletPrinted("records 1", WAIT_MS), "the downloaded suite starts with one record");
        BootTest.check(midletPrinted("paint 0", WAIT_MS), "the downloaded suite paints its first frame");
        if (!expectDisplay("run")) return;
        press(KEY_5);
        BootTest.check(midletPrinted("paint 1", WAIT_MS), "'5' grows its bar");
        press(KEY_POUND);
        BootTest.check(midletPrinted("ending", WAIT_MS), "'#' makes it end itself");
        BootTest.check(midletClosed(WAIT_MS), "the launcher's panel closes");
        final String exits = downloadExits(0, WAIT_MS);
        BootTest.check("0 1 0 1\n".equals(exits), "the download's exit record is {0, 1, 0, 1} (" + exits + ")");

        game(work, site, base);
        failures(work, site, base);
        update(work, site, base);
        updateWithoutUrl(work);
        provisioning(work);
    }

    /** A suite of the category "Game" with user setting 24 at 1 goes to
     *  "games" (byte 3 of its Java header 1) and its run query has UI text
     *  617. */
    private static void game(Path work, Path site, String base) throws IOException, InterruptedException {
        // The first product settings have setting 24 at 1; setting 22 at 1
        // keeps the Java menu's download-link entries, as on a fresh phone.
        BootTest.check(userSettingsVariant(1) && userSettingSet(22, 1) && userSettingSet(24, 1),
                       "user setting 24 is 1");
        final String common = attributes("Bingo", "1.0", "MIDP-1.0");
        final Path jad = makeSuite(work, site, "game", common,
                                   common + "Velto-MIDlet-Category: Game\nMIDlet-Install-Notify: " + base + "notify\n",
                                   0, 0);
        BootTest.check(jad != null, "the game compiled and packed");
        if (jad == null || !toIdle()) return;
        final int posts = reports();
        if (!openDescriptor(base, "game")) return;
        if (!expectQuery("the game's download query", null, "Bingo")) return;
        BootTest.check(queryAnswer(QUERY_YES), "the game's download query is answered yes");
        BootTest.check(waitCount("GET /game.jar", 1), "the game's JAR is asked for");
        if (!expectQuery("the game's run query", "#617")) return;
        BootTest.check(waitCount("POST /notify", posts + 1) &&
                           "\"900 Success\\r\\n\"".equals(otaBody("POST /notify", posts)),
                       "the game is reported (" + otaBody("POST /notify", posts) + ")");
        final String games = suiteFolders(1);
        BootTest.check(games.matches("[^\n]*Bingo[^\n]* 1 0 1 1 255\n"),
                       "the game's folder lies in \"games\" (" + games + ")");
        BootTest.check(queryAnswer(QUERY_BACK), "the game's run query is answered no");
        BootTest.check(userSettingSet(24, 0), "user setting 24 is 0 again");
    }

    /** Back to the idle screen with the End key (the browser may walk back
     *  its pages first) unless it shows already. */
    private static boolean toIdle() throws InterruptedException {
        endOpenQueries();
        // Already there: no key, which could reach what opens next.
        final String idle = System.getenv("R740_REGISTERED_GOLDEN");
        try {
            final BufferedImage want = ImageIO.read(new File(idle));
            synchronized (frameLock) {
                if (BootTest.same(lastFrame, want)) {
                    pending.clear();
                    return true;
                }
            }
        } catch (IOException e) {
            System.out.println("cannot read " + idle + ": " + e.getMessage());
        }
        // The idle frame the End key brings shows that the key was taken. A
        // key walks back one application (the Java menu's lists lie over
        // the Java menu), so more may be needed.
        for (int i = 0; i < END_KEYS; ++i) {
            press(KEY_END);
            if (showsBeforeSettling(idle)) return true;
        }
        return expectPicture(idle);
    }

    private static final int END_KEYS = 4;

    /** Whether a frame after the one the previous check matched shows the
     *  picture at `path`, before the display settles on another (no new
     *  frame for SETTLE_MS; all within FRAME_WAIT_MS). */
    private static boolean showsBeforeSettling(String path) throws InterruptedException {
        final BufferedImage want;
        try {
            want = ImageIO.read(new File(path));
        } catch (IOException e) {
            return false;
        }
        final long end = System.currentTimeMillis() + FRAME_WAIT_MS;
        synchronized (frameLock) {
            while (true) {
                while (!pending.isEmpty())
                    if (BootTest.same(pending.removeFirst(), want)) return true;
                final int seen = frames;
                final long left = Math.min(SETTLE_MS, end - System.currentTimeMillis());
                if (left <= 0) return false;
                frameLock.wait(left);
                if (frames == seen) return false;
            }
        }
    }

    private static String menuGolden(String name) {
        return System.getenv("R740_JAVA_MENU_GOLDEN_DIR") + "/java_menu_" + name + ".png";
    }

    /** From the idle screen to the installed applications (the Java menu
     *  test's pictures up to the Java entry), then the options of the first
     *  suite of the list (its golden `list`) and its Update. */
    private static boolean openUpdate(String list) throws InterruptedException {
        press(KEY_SOFT_LEFT);
        if (!expectPicture(menuGolden("main"))) return false;
        for (int i = 0; i < ROWS_BEFORE_JAVA; ++i) press(KEY_DOWN);
        if (!expectPicture(menuGolden("main_java"))) return false;
        press(KEY_SOFT_LEFT);
        if (!expectPicture(menuGolden("java"))) return false;
        press(KEY_SOFT_LEFT);
        if (!expectDisplay(list)) return false;
        press(KEY_SOFT_LEFT);
        if (!expectPicture(menuGolden("options"))) return false;
        for (int i = 0; i < UPDATE_ROW; ++i) press(KEY_DOWN);
        press(KEY_SOFT_LEFT);
        return true;
    }

    /** The suite of the road (Abacus 1.0 from app.jad, one record) is
     *  updated from its options: version 1.1 on the server is asked for
     *  (UI text 773 with the new version), its JAR loaded and reported,
     *  the folder in "applications" replaced, and the new copy keeps the
     *  record store (its start counts two records). The same version again
     *  asks with UI text 780 and loads no JAR. */
    private static void update(Path work, Path site, String base) throws IOException, InterruptedException {
        final Path jad = makeSuite(work.resolve("v11"), site, base, "app", "Abacus", "1.1");
        BootTest.check(jad != null, "version 1.1 compiled and packed into the server's folder");
        if (jad == null || !toIdle()) return;
        final int jads = otaRequests("GET /app.jad"), jars = otaRequests("GET /app.jar"), posts = reports();
        if (!openUpdate("update_list")) return;
        BootTest.check(otaSaw("GET /app.jad", WAIT_MS) && waitCount("GET /app.jad", jads + 1),
                       "Update asks the server for the descriptor again");
        if (!expectQuery("the update's download query", null, "Abacus", "1.1")) return;
        BootTest.check(queryAnswer(QUERY_YES), "the update's download query is answered yes");
        BootTest.check(waitCount("GET /app.jar", jars + 1), "the new JAR is asked for");
        BootTest.check(waitCount("POST /notify", posts + 1) &&
                           "\"900 Success\\r\\n\"".equals(otaBody("POST /notify", posts)),
                       "the update is reported (" + otaBody("POST /notify", posts) + ")");
        if (!expectQuery("the update's run query", "#733")) return;
        final String folders = suiteFolders(0);
        BootTest.check(folders.matches("[^\n]*Abacus[^\n]* 1 0 1 0 255\n"),
                       "one folder in \"applications\" after the update (" + folders + ")");
        BootTest.check(queryAnswer(QUERY_YES), "the update's run query is answered yes");
        BootTest.check(midletPrinted("records 2", WAIT_MS), "the new copy keeps the record store");
        if (!expectDisplay("update_run")) return;
        press(KEY_POUND);
        BootTest.check(midletClosed(WAIT_MS), "the launcher's panel closes");

        // The same version again, from the list the MIDlet's end brings
        // back: UI text 780, no JAR.
        final int jars2 = otaRequests("GET /app.jar"), jads2 = otaRequests("GET /app.jad");
        if (!expectDisplay("update_list")) return;
        press(KEY_SOFT_LEFT);
        if (!expectPicture(menuGolden("options"))) return;
        for (int i = 0; i < UPDATE_ROW; ++i) press(KEY_DOWN);
        press(KEY_SOFT_LEFT);
        BootTest.check(waitCount("GET /app.jad", jads2 + 1), "the same version's descriptor is asked for");
        if (!expectQuery("the already-latest query", "#780")) return;
        BootTest.check(queryAnswer(QUERY_YES), "the already-latest query is answered");
        BootTest.check(otaRequests("GET /app.jar") == jars2, "no JAR is asked for");
    }

    /** A suite stored with the descriptor the phone makes for a bare JAR
     *  (MIDlet-Jar-URL "dummy.jar" and no download URL) has nowhere to be
     *  updated from: its Update shows note 738 and asks the server for
     *  nothing. */
    private static void updateWithoutUrl(Path work) throws IOException, InterruptedException {
        final String common = attributes("Zulu", "1.0", "MIDP-1.0");
        final Path files = work.resolve("bare-files");
        Files.createDirectories(files);
        final Path made = makeSuite(work.resolve("bare"), files, "bare", common, common, 0, 0);
        BootTest.check(made != null, "the bare suite compiled and packed");
        if (made == null) return;
        final Path jad = files.resolve("dummy.jad");
        Files.write(jad, new String(Files.readAllBytes(made), StandardCharsets.US_ASCII)
                             .replace("MIDlet-Jar-URL: bare.jar", "MIDlet-Jar-URL: dummy.jar")
                             .getBytes(StandardCharsets.US_ASCII));
        BootTest.check(installSuite(jad.toString(), files.resolve("bare.jar").toString()),
                       "the suite with \"dummy.jar\" is stored in \"applications\"");
        if (!toIdle()) return;
        final String log = otaLog();
        final String notes = downloadViews(false);
        // The newest suite comes first.
        if (!openUpdate("dummy_list")) return;
        if (expectDisplay("note_738")) press(KEY_SOFT_RIGHT);
        final String views = downloadViews(true);
        BootTest.check(views.startsWith(notes.trim() + " 738\n"),
                       "the update's only note is 738 (" + views.substring(0, views.indexOf('\n')) + ")");
        BootTest.check(views.contains("java_download_deleg_Find_JAD_and_extract_data -> ActEx__No_URL\n"),
                       "the stored descriptor gives no URL to load");
        BootTest.check(log.equals(otaLog()), "nothing is asked of the server");
    }

    /** With the property "provisioning", a descriptor opened from the host
     *  as a file URL is taken as one loaded over http: its download query,
     *  the JAR read from the host's file beside it, the suite in
     *  "applications" and its run query, and not a request to the server.
     *  A descriptor whose JAR file is missing ends its run without a JAR
     *  instead of waiting for one. */
    private static void provisioning(Path work) throws IOException, InterruptedException {
        final Path files = work.resolve("host-files");
        Files.createDirectories(files);
        final Path kappa = makeSuite(work.resolve("kappa"), files, "kappa", attributes("Kappa", "1.0", "MIDP-1.0"),
                                     attributes("Kappa", "1.0", "MIDP-1.0"), 0, 0);
        final Path lambda = makeSuite(work.resolve("lambda"), files, "lambda", attributes("Lambda", "1.0", "MIDP-1.0"),
                                      attributes("Lambda", "1.0", "MIDP-1.0"), 0, 0);
        BootTest.check(kappa != null && lambda != null, "the host's suites compiled and packed");
        if (kappa == null || lambda == null) return;
        Files.delete(files.resolve("lambda.jar"));
        device.deviceSetProperty("provisioning", "true");
        try {
            if (!toIdle()) return;
            final String log = otaLog();
            int exits = downloadExits(-1, 0).split("\n", -1).length - 1;
            new EmulatorBrowser().browserLoad(kappa.toUri().toString(), 0);
            if (!expectQuery("the host file's download query", null, "Kappa", "1.0", "Velto")) return;
            BootTest.check(queryAnswer(QUERY_YES), "the host file's download query is answered yes");
            if (!expectQuery("the host file's run query", "#733")) return;
            final String folders = suiteFolders(0);
            BootTest.check(folders.matches("(?s)(.*\n)?[^\n]*Kappa[^\n]* 1 0 1 0 255\n.*"),
                           "the host file's suite lies in \"applications\" (" + folders + ")");
            BootTest.check(queryAnswer(QUERY_BACK), "the host file's run query is answered no");
            String[] lines = downloadExits(exits, WAIT_MS).split("\n");
            BootTest.check(lines.length > exits && "0 1 0 1".equals(lines[lines.length - 1]),
                           "the host file's run ends installed (" + lines[lines.length - 1] + ")");
            BootTest.check(log.equals(otaLog()), "the host file's suite asks nothing of the server");

            // The JAR file is missing.
            if (!toIdle()) return;
            exits = lines.length;
            final String notes = downloadViews(false);
            new EmulatorBrowser().browserLoad(lambda.toUri().toString(), 0);
            if (!expectQuery("the download query of the descriptor without its JAR", null, "Lambda")) return;
            BootTest.check(queryAnswer(QUERY_YES), "the download query is answered yes");
            lines = downloadExits(exits, WAIT_MS).split("\n");
            BootTest.check(lines.length > exits && "0 0 0 0".equals(lines[lines.length - 1]),
                           "a missing JAR file ends the run without a JAR (" + lines[lines.length - 1] + ")");
            BootTest.check(notes.equals(downloadViews(false)), "the failed file load ends quietly");
            BootTest.check(folders.equals(suiteFolders(0)), "nothing more is installed");
            BootTest.check(log.equals(otaLog()), "the descriptor without its JAR asks nothing of the server");
        } finally {
            device.deviceSetProperty("provisioning", "false");
        }
    }

    /** Whether the log holds `count` requests beginning with `line` within
     *  the wait. */
    private static boolean waitCount(String line, int count) {
        final long end = System.currentTimeMillis() + WAIT_MS;
        while (otaRequests(line) < count && System.currentTimeMillis() < end) otaSaw(line, 50);
        return otaRequests(line) >= count;
    }

    // ---- The failures ----

    /** A download that fails: the suite `file` on the server, made from
     *  `manifest` and `descriptor` (null: the suite's own attributes) with
     *  the JAR's size off by `sizeDelta` and the descriptor padded to
     *  `padTo` bytes (0 not); the server's answers `overrides` (JSON, null
     *  none). `asked`: the download query comes and is answered yes.
     *  `jar`: the JAR is asked for. `report`: the install-notify body (as
     *  the log has it; null: no report). `note`: the golden of the note
     *  shown (null: none), which its OK ends. `exit`: the exit record's
     *  reason.
     *  `mime`: null when the browser opens the descriptor, else the type
     *  with which a test starter hands the descriptor's bytes to a new
     *  download delegate (a case the browser cannot produce). `key`: 0, or
     *  the soft key pressed once the progress panel shows (its golden)
     *  while the server holds the JAR's answer half sent; the server lets
     *  it go once the run has ended. */
    record Failure(String file, String manifest, String descriptor, int sizeDelta, int padTo, String overrides,
                   boolean asked, boolean jar, String report, String note, int exit, String mime, int key) {}

    private static int reports() { return otaRequests("POST /notify"); }

    private static void failure(Path work, Path site, String base, Failure f)
        throws IOException, InterruptedException {
        final String common = attributes("Delta", "1.0", "MIDP-1.0");
        final String notify = "MIDlet-Install-Notify: " + base + "notify\n";
        final Path jad = makeSuite(work, site, f.file(), f.manifest() != null ? f.manifest() : common,
                                   (f.descriptor() != null ? f.descriptor() : common) + notify, f.sizeDelta(),
                                   f.padTo());
        BootTest.check(jad != null, f.file() + ": the suite compiled and packed");
        if (jad == null || !toIdle()) return;
        Files.deleteIfExists(site.resolve("release"));
        overrides(site, f.overrides() != null ? f.overrides() : "{}");
        final String folders = suiteFolders(0);
        final int posts = reports(), exits = downloadExits(-1, 0).split("\n", -1).length - 1;
        final String jarGet = "GET /" + f.file() + ".jar";
        if (f.mime() == null) {
            if (!openDescriptor(base, f.file())) return;
        } else {
            BootTest.check(startDownload(jad.toString(), base + f.file() + ".jad", f.mime()),
                           f.file() + ": the test starter hands the descriptor over as " + f.mime());
        }
        if (f.asked()) {
            if (!expectQuery(f.file() + ": the download query", null, "Delta")) return;
            BootTest.check(queryAnswer(QUERY_YES), f.file() + ": the download query is answered yes");
        }
        if (f.jar()) BootTest.check(otaSaw(jarGet, WAIT_MS), f.file() + ": the JAR is asked for");
        if (f.key() != 0) {
            // The JAR's answer is held: the panel that shows is the
            // progress panel of a load still running.
            if (expectDisplay("progress")) press(f.key());
            else System.out.println(f.file() + ": the download delegate's traces:\n" + downloadViews(true));
        }
        if (f.note() != null) {
            if (expectDisplay(f.note())) press(KEY_SOFT_RIGHT);
            else System.out.println(f.file() + ": the download delegate's notes and traces:\n" + downloadViews(true));
        }
        if (f.report() != null) {
            final long end = System.currentTimeMillis() + WAIT_MS;
            while (reports() == posts && System.currentTimeMillis() < end) otaSaw("POST /notify", 50);
            BootTest.check(f.report().equals(otaBody("POST /notify", posts)),
                           f.file() + ": the report says " + f.report() + " (" + otaBody("POST /notify", posts) + ")");
        }
        final String all = downloadExits(exits, WAIT_MS);
        final String[] lines = all.split("\n");
        final String last = lines.length > exits ? lines[lines.length - 1] : null;
        BootTest.check(last != null && last.startsWith(f.exit() + " "),
                       f.file() + ": the run ends with exit reason " + f.exit() + " (" + last + ")");
        Files.write(site.resolve("release"), new byte[0]);
        if (f.report() == null)
            BootTest.check(reports() == posts, f.file() + ": no report is posted");
        if (!f.jar()) BootTest.check(otaRequests(jarGet) == 0, f.file() + ": the JAR is not asked for");
        if (f.mime() != null)
            BootTest.check(otaRequests("GET /" + f.file() + ".jad") == 0, f.file() + ": nothing is asked for");
        BootTest.check(folders.equals(suiteFolders(0)), f.file() + ": nothing is installed");
    }

    private static void failures(Path work, Path site, String base) throws IOException, InterruptedException {
        final String common = attributes("Delta", "1.0", "MIDP-1.0");
        final Failure[] table = {
            // One byte more than MIDlet-Jar-Size.
            new Failure("size", null, null, -1, 0, null, true, true, "\"904 JAR size mismatch\\r\\n\"", "note_744",
                        0, null, 0),
            // The manifest names another suite.
            new Failure("name", attributes("Echo", "1.0", "MIDP-1.0"), common, 0, 0, null, true, true,
                        "\"905 Attribute Mismatch\\r\\n\"", "note_744", 0, null, 0),
            // A profile the phone does not have.
            new Failure("profile", attributes("Delta", "1.0", "MIDP-2.0"), attributes("Delta", "1.0", "MIDP-2.0"), 0,
                        0, null, true, true, "\"906 Invalid Descriptor\\r\\n\"", "note_740", 0, null, 0),
            // A descriptor of 5001 bytes.
            new Failure("huge", null, null, 0, 5001, null, false, false, null, "note_742", 0, null, 0),
            // The descriptor's type with a charset (the browser shows such
            // a descriptor as a page of its own).
            new Failure("charset", null, null, 0, 0, null, false, false, null, "note_743", 0,
                        JAD_TYPE + "; charset=utf-8", 0),
            // The JAR is not there: the load-error note with the text of
            // 404 (0x0C09), and the report of a JAR that failed for want of
            // an archive (not of memory).
            new Failure("gone", null, null, 0, 0, "{\"/gone.jar\": {\"status\": 404}}", true, true,
                        "\"906 Invalid Descriptor\\r\\n\"", "note_404", 0, null, 0),
            // Stop while the JAR loads: the run ends at once (reason 2),
            // nothing is reported.
            new Failure("stop", null, null, 0, 0, "{\"/stop.jar\": {\"hold\": true}}", true, true, null, null, 2,
                        null, KEY_SOFT_LEFT),
            // Cancel while the JAR loads: the load is cancelled, the report
            // says that the user cancelled, the run ends normally.
            new Failure("cancel", null, null, 0, 0, "{\"/cancel.jar\": {\"hold\": true}}", true, true,
                        "\"902 User Cancelled\\r\\n\"", null, 0, null, KEY_SOFT_RIGHT),
        };
        for (Failure f : table) failure(work, site, base, f);

        // A descriptor of 5000 bytes is taken: the download query; back
        // ends the run without a request.
        final Path fits = makeSuite(work, site, "fits", common, common + "MIDlet-Install-Notify: " + base + "notify\n",
                                    0, 5000);
        BootTest.check(fits != null && Files.size(fits) == 5000, "a descriptor of 5000 bytes");
        if (fits == null || !toIdle()) return;
        overrides(site, "{}");
        final int posts = reports(), exits = downloadExits(-1, 0).split("\n", -1).length - 1;
        if (!openDescriptor(base, "fits")) return;
        if (!expectQuery("the 5000-byte descriptor's download query", null, "Delta")) return;
        BootTest.check(queryAnswer(QUERY_BACK), "the download query is answered back");
        final String[] lines = downloadExits(exits, WAIT_MS).split("\n");
        BootTest.check(lines.length > exits && lines[lines.length - 1].startsWith("0 0 "),
                       "back ends the run without a JAR (" + lines[lines.length - 1] + ")");
        BootTest.check(otaRequests("GET /fits.jar") == 0 && reports() == posts, "back touches the network no more");
    }

    /** After a failed step: every query still open is ended (as with the
     *  End key), so that the download delegate ends and the next case
     *  starts afresh. */
    private static void endOpenQueries() {
        for (int i = 0; i < 5 && queryAnswer(5); ++i) queries = Math.max(queries, queryCount());
    }

    private static int queryCount() {
        final String q = queryAfter(-1, 0);
        return q == null ? 0 : Integer.parseInt(q.substring(0, q.indexOf('|')));
    }

    /** Waits for the next confirmation query: its question is `text`
     *  (null: any) and holds each of `parts`. */
    private static boolean expectQuery(String what, String text, String... parts) {
        final String q = queryAfter(queries, WAIT_MS);
        if (q == null) {
            BootTest.check(false, what + " is shown\n" + otaLog() + downloadViews(true));
            return false;
        }
        queries = Integer.parseInt(q.substring(0, q.indexOf('|')));
        final String question = q.substring(q.indexOf('|') + 1).split("\\|", -1)[0];
        boolean ok = text == null || text.equals(question);
        for (String p : parts) ok &= question.contains(p);
        BootTest.check(ok, what + " is shown (" + q + ")");
        return ok;
    }

    public static int run() throws InterruptedException {
        device = new Device();
        BootTest.bootDevice(device, states);
        final boolean idle = expectPicture(System.getenv("R740_IDLE_GOLDEN")) &&
                             expectPicture(System.getenv("R740_REGISTERED_GOLDEN"));
        final String base = System.getenv("R740_OTA_BASE");
        BootTest.check(base != null && !base.isEmpty(), "the server on 127.0.0.1 runs (" + base + ")");
        BootTest.check(watchExits(), "the content subscriber's exit records are watched");
        Path work = null;
        try {
            work = Files.createTempDirectory("r740-otasuites");
            if (idle && base != null && !base.isEmpty()) road(work, Path.of(System.getenv("R740_OTA_DIR")), base);
        } catch (IOException e) {
            BootTest.check(false, "the suites: " + e);
        } finally {
            if (work != null) BootTest.deleteTree(work.toFile());
        }
        System.out.println("the server's log:\n" + otaLog());
        device.deviceShutdown();
        BootTest.expectState(states, 3, STATE_WAIT_MS, "after deviceShutdown");
        return BootTest.failures();
    }
}
