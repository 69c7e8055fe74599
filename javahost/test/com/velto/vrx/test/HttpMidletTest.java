package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorBrowser;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;

/** HTTP from a MIDlet on the phone booted through the host classes: the
 *  MIDlet below, compiled by the JDK's javac against the phone's class
 *  library and packed by jar with its descriptor, is opened from the host
 *  as the descriptor's file URL (browserLoad), installed into "MIDLET" and
 *  shown by the Java launcher. Its descriptor's attribute "Http-Base" names
 *  the test's server on 127.0.0.1 (R740_HTTP_BASE); through the phone's
 *  HTTP stack it loads a page with its status, message, headers and body,
 *  posts a body that comes back, reads a response without body (-1 at
 *  once), reads past the end of a short body (the rest, then -1) and gets a
 *  404; eight connections are open at once, a ninth throws IOException.
 *  It prints each result and draws them on its canvas (the golden
 *  picture R740_HTTP_GOLDEN); the server's log shows each request once,
 *  in order, with the phone's x-wap-profile, the 60-character header name
 *  cut to 39 and the posted body; the MIDP status items 15 and 16 show
 *  the five requests and responses. The run's first connection asks for
 *  net access and is allowed with the left soft key. '#' ends the MIDlet,
 *  and with it the loader. run() returns the number of failed checks. */
public final class HttpMidletTest {
    private static final long STATE_WAIT_MS = 60000;
    private static final int WAIT_MS = 60000;
    private static final int KEY_POUND = 11, KEY_SOFT_LEFT = 25;

    // The MIDlet road's natives (jvm_midlet_road.h); midletPrinted is not
    // used here: midletLine reads the MIDlet's output instead.
    static native boolean midletLaunched(int ms);
    static native boolean midletPrinted(String line, int ms);
    static native boolean midletClosed(int ms);
    static native int[] midletZone();
    /** The first whole line the MIDlet printed that begins with `prefix`
     *  within `ms`; null when none came. */
    static native String midletLine(String prefix, int ms);
    /** Whether the server's log holds `line` within `ms`. */
    static native boolean siteSaw(String line, int ms);
    /** The server's log so far. */
    static native String siteLog();
    /** {status item 15, status item 16, the Java HTTP requests and
     *  responses counted}; an item never shown is -1. */
    static native int[] javaHttpCounts();
    /** Whether no Java content loader is left within `ms`. */
    static native boolean loadersGone(int ms);
    /** Whether the content loader's consent query is shown within `ms`. */
    static native boolean consentShown(int ms);

    /** A request property name of 60 characters. */
    static final String LONG_NAME = "X-Sixty-Characters-Of-Name-abcdefghijklmnopqrstuvwxyz-012345";

    static final String MIDLET = """
        import java.io.IOException;
        import java.io.InputStream;
        import java.io.OutputStream;
        import java.util.Vector;
        import javax.microedition.io.Connector;
        import javax.microedition.io.HttpConnection;
        import javax.microedition.lcdui.Canvas;
        import javax.microedition.lcdui.Font;
        import javax.microedition.lcdui.Graphics;
        import javax.microedition.lcdui.Display;
        import javax.microedition.midlet.MIDlet;

        // Loads from the server named by "Http-Base" and shows what it got.
        public class HttpProbe extends MIDlet implements Runnable {
            static final String LONG_NAME = "@LONG_NAME@";
            private Report report;
            private String base;

            protected void startApp() {
                if (report != null) return;
                report = new Report(this);
                Display.getDisplay(this).setCurrent(report);
                base = getAppProperty("Http-Base");
                new Thread(this).start();
            }

            protected void pauseApp() {}

            protected void destroyApp(boolean unconditional) {}

            void end() { notifyDestroyed(); }

            private HttpConnection open(String path) throws IOException {
                return (HttpConnection) Connector.open(base + path);
            }

            private static String text(InputStream in) throws IOException {
                StringBuffer b = new StringBuffer();
                byte[] chunk = new byte[8];
                for (int n; (n = in.read(chunk, 0, chunk.length)) != -1;) b.append(new String(chunk, 0, n));
                return b.toString();
            }

            private void get() throws IOException {
                HttpConnection c = open("hello");
                c.setRequestProperty(LONG_NAME, "long");
                int code = c.getResponseCode();
                String message = c.getResponseMessage();
                String greeting = c.getHeaderField("X-Greeting");
                StringBuffer keys = new StringBuffer();
                for (int i = 0; c.getHeaderFieldKey(i) != null; ++i) {
                    if (i > 0) keys.append(',');
                    keys.append(c.getHeaderFieldKey(i));
                }
                String type = c.getType();
                long length = c.getLength();
                InputStream in = c.openInputStream();
                String body = text(in);
                in.close();
                c.close();
                System.out.println("GET " + code + " " + message + "|" + greeting + "|" + type + "|" + length + "|" + body);
                System.out.println("KEYS " + keys);
                report.add("GET " + code + " " + message);
                report.add("X-Greeting: " + greeting);
                report.add(body);
            }

            private void post() throws IOException {
                HttpConnection c = open("echo");
                c.setRequestMethod(HttpConnection.POST);
                c.setRequestProperty("Content-Type", "application/x-www-form-urlencoded");
                OutputStream out = c.openOutputStream();
                out.write("phone=R740".getBytes());
                out.close();
                int code = c.getResponseCode();
                InputStream in = c.openInputStream();
                String body = text(in);
                in.close();
                c.close();
                System.out.println("POST " + code + "|" + body);
                report.add("POST " + code + " " + body);
            }

            private void empty() throws IOException {
                HttpConnection c = open("empty");
                int code = c.getResponseCode();
                InputStream in = c.openInputStream();
                int first = in.read();
                in.close();
                c.close();
                System.out.println("EMPTY " + code + "|" + first);
                report.add("EMPTY " + code + " read " + first);
            }

            private void tail() throws IOException {
                HttpConnection c = open("ten");
                int code = c.getResponseCode();
                InputStream in = c.openInputStream();
                byte[] b = new byte[64];
                int n = in.read(b, 0, b.length);
                String got = n > 0 ? new String(b, 0, n) : "";
                int then = in.read(b, 0, b.length);
                in.close();
                c.close();
                System.out.println("LONG " + code + "|" + n + "|" + got + "|" + then);
                report.add("LONG " + n + " then " + then);
            }

            private void missing() throws IOException {
                HttpConnection c = open("missing");
                int code = c.getResponseCode();
                String message = c.getResponseMessage();
                InputStream in = c.openInputStream();
                String body = text(in);
                in.close();
                c.close();
                System.out.println("MISSING " + code + " " + message + "|" + body);
                report.add("MISSING " + code + " " + message);
            }

            // Eight connections open at once; a ninth fails, and once they
            // are closed one opens again.
            private void ninth() throws IOException {
                HttpConnection[] held = new HttpConnection[8];
                int opened = 0;
                String ninth = "opened";
                try {
                    for (; opened < held.length; ++opened) held[opened] = open("ten");
                    try {
                        open("ten").close();
                    } catch (IOException e) {
                        ninth = "IOException";
                    }
                } finally {
                    for (int i = 0; i < opened; ++i) held[i].close();
                }
                open("ten").close();
                System.out.println("NINTH " + opened + "|" + ninth + "|reopened");
                report.add("NINTH " + ninth);
            }

            public void run() {
                String[] names = {"GET", "POST", "EMPTY", "LONG", "MISSING", "NINTH"};
                for (int step = 0; step < names.length; ++step) {
                    try {
                        switch (step) {
                        case 0: get(); break;
                        case 1: post(); break;
                        case 2: empty(); break;
                        case 3: tail(); break;
                        case 4: missing(); break;
                        default: ninth(); break;
                        }
                    } catch (Exception e) {
                        System.out.println(names[step] + " failed: " + e);
                        report.add(names[step] + " failed");
                    }
                }
                System.out.println("http done");
            }
        }

        class Report extends Canvas {
            private final HttpProbe midlet;
            private final Vector lines = new Vector();

            Report(HttpProbe midlet) { this.midlet = midlet; }

            void add(String line) {
                lines.addElement(line);
                repaint();
            }

            protected void paint(Graphics g) {
                g.setColor(0xFFFFFF);
                g.fillRect(0, 0, getWidth(), getHeight());
                Font f = Font.getFont(Font.FACE_SYSTEM, Font.STYLE_PLAIN, Font.SIZE_SMALL);
                g.setFont(f);
                g.setColor(0x000000);
                int y = 1;
                for (int i = 0; i < lines.size(); ++i) {
                    g.drawString((String) lines.elementAt(i), 2, y, Graphics.TOP | Graphics.LEFT);
                    y += f.getHeight();
                }
            }

            protected void keyPressed(int key) {
                if (key == KEY_POUND) midlet.end();
            }
        }
        """;

    /** The suite in `dir`: probe.jad and probe.jar; null when a step
     *  failed. */
    private static Path makeSuite(Path dir, String base) throws IOException, InterruptedException {
        Files.write(dir.resolve("HttpProbe.java"),
                    MIDLET.replace("@LONG_NAME@", LONG_NAME).getBytes(StandardCharsets.US_ASCII));
        return MidletRoad.packSuite(dir, "HttpProbe", "probe", "Http-Base: " + base + "\n");
    }

    /** The MIDlet printed a line beginning with `prefix` that is `expected`. */
    private static void expectLine(String prefix, String expected, String what) {
        final String line = midletLine(prefix, WAIT_MS);
        BootTest.check(expected.equals(line), what + " (printed \"" + line + "\")");
    }

    private static void expectSite(String line, String what) {
        BootTest.check(siteSaw(line, WAIT_MS), what + ": the server logged \"" + line + "\"");
    }

    private static void midlet(BootTest.Device device, String base) throws InterruptedException {
        Path dir = null;
        Path jad = null;
        try {
            dir = Files.createTempDirectory("r740-httpmidlet");
            jad = makeSuite(dir, base);
        } catch (IOException e) {
            System.out.println("the suite: " + e);
        }
        BootTest.check(jad != null, "the HTTP MIDlet compiled and packed with its descriptor");
        try {
            if (jad != null) road(device, jad);
        } finally {
            if (dir != null) BootTest.deleteTree(dir.toFile());
        }
    }

    private static void road(BootTest.Device device, Path jad) throws InterruptedException {

        final String url = jad.toUri().toString();
        new EmulatorBrowser().browserLoad(url, 0);
        BootTest.check(midletLaunched(WAIT_MS),
                       "browserLoad(" + url + ") installs the suite into \"MIDLET\" and the launcher shows it");
        // The suite's net access is "ask first": the run's first connection
        // asks, allowed, and the others go out without asking.
        BootTest.check(consentShown(WAIT_MS), "the first connection asks for net access");
        device.deviceSetKeyState(KEY_SOFT_LEFT, true);
        device.deviceSetKeyState(KEY_SOFT_LEFT, false);

        expectLine("GET ", "GET 200 Fine Here|hello phone|text/plain|14|Hello, MIDlet!",
                   "GET: status, message, a header, type, length and body");
        expectLine("KEYS ", "KEYS Server,Date,X-Greeting,Content-Type,Content-Length",
                   "GET: the response's header names in order");
        expectLine("POST ", "POST 200|phone=R740", "POST: the body comes back");
        expectLine("EMPTY ", "EMPTY 204|-1", "a response without body reads -1 at once");
        expectLine("LONG ", "LONG 200|10|0123456789|-1", "a read longer than the body gives the rest, then -1");
        expectLine("MISSING ", "MISSING 404 Not Found|no such page", "a 404 with its message and body");
        expectLine("NINTH ", "NINTH 8|IOException|reopened",
                   "eight connections open at once, a ninth throws IOException, closed they open again");
        BootTest.check(midletLine("http done", WAIT_MS) != null, "the MIDlet ran every step");

        expectSite("GET /hello", "the page was requested");
        expectSite("HEADER " + LONG_NAME.substring(0, 39) + ": long", "the 60-character header name arrived cut to 39");
        expectSite("POST /echo", "the post was sent");
        expectSite("BODY phone=R740", "the posted body arrived");
        expectSite("GET /empty", "the empty page was requested");
        expectSite("GET /ten", "the short page was requested");
        expectSite("GET /missing", "the missing page was requested");
        final String log = siteLog();
        BootTest.check(!log.contains(LONG_NAME.substring(0, 40)), "no header name of more than 39 characters arrived:\n" + log);
        // One request each, in the MIDlet's order; opening alone sends none.
        final StringBuilder requests = new StringBuilder();
        int profiles = 0;
        for (String line : log.split("\n")) {
            if (line.startsWith("GET ") || line.startsWith("POST ")) requests.append(line).append(';');
            if (line.toLowerCase().startsWith("header x-wap-profile: http")) ++profiles;
        }
        BootTest.check(requests.toString().equals("GET /hello;POST /echo;GET /empty;GET /ten;GET /missing;"),
                       "the server got the five requests once each, in order (" + requests + ")");
        // The phone's HTTP stack names the phone's profile in each request.
        BootTest.check(profiles == 5, "each request came with the phone's x-wap-profile (" + profiles + " did)");

        final int[] counts = javaHttpCounts();
        BootTest.check(counts[0] == 5 && counts[1] == 5 && counts[2] == 5 && counts[3] == 5,
                       "status items 15 and 16 show 5 requests and 5 responses (" + counts[0] + ", " + counts[1] +
                       "; counted " + counts[2] + ", " + counts[3] + ")");

        final int[] zone = midletZone();
        BootTest.expectDisplay(System.getenv("R740_HTTP_GOLDEN"), zone[0], zone[1]);

        device.deviceSetKeyState(KEY_POUND, true);
        device.deviceSetKeyState(KEY_POUND, false);
        BootTest.check(midletClosed(WAIT_MS), "'#' ends the MIDlet and the launcher's panel closes");
        BootTest.check(loadersGone(WAIT_MS), "the MIDlet's end closes the loader its last connections opened");
    }

    public static int run() throws InterruptedException {
        final BootTest.Device device = new BootTest.Device();
        BootTest.bootDevice(device, BootTest.states);
        // The idle screen first: the phone is up when the suite is opened.
        BootTest.expectDisplay(System.getenv("R740_IDLE_GOLDEN"));

        final String base = System.getenv("R740_HTTP_BASE");
        BootTest.check(base != null && !base.isEmpty(), "the server on 127.0.0.1 started");
        if (base != null && !base.isEmpty()) midlet(device, base);

        device.deviceShutdown();
        BootTest.expectState(BootTest.states, 3, STATE_WAIT_MS, "after deviceShutdown");
        return BootTest.failures();
    }
}
