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

/** A MIDlet suite downloaded over the air on the phone booted through the
 *  host classes, as a user meets it. The suite (Dial.java, a canvas whose
 *  bar grows with '5', '#' ends it) is compiled by the JDK against the
 *  phone's class library and packed by jar at test time into the folder
 *  that the test's server (ota_server.py on 127.0.0.1, R740_OTA_BASE,
 *  R740_OTA_DIR) serves, as app.jad and app.jar; the descriptor names the
 *  JAR relatively and the server's /notify as its install-notify URL. The
 *  host's browser opens the descriptor's http URL (browserLoad); the
 *  server's log shows the phone's GET of the descriptor with the browser's
 *  Accept header, which names the Java descriptor's type. Whole LCD frames
 *  against the goldens R740_OTA_GOLDEN_DIR/ota_*.png; every wait is
 *  bounded. run() returns the failed checks. */
public final class JavaDownloadProbe {
    private static final long STATE_WAIT_MS = 60000;
    private static final int WAIT_MS = 60000;
    private static final long FRAME_WAIT_MS = 60000;
    private static final long SETTLE_MS = 3000;
    private static final int SIZE = 128;

    static final String JAD_TYPE = "text/vnd.sun.j2me.app-descriptor";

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

    /** A suite of the MIDlet class `cls` (midlets/`cls`.java) named `name`,
     *  version `version`, compiled in `work` and packed as `file`.jar into
     *  `site` with its descriptor `file`.jad. `manifest` and `descriptor`
     *  are further attribute lines ("Name: value\n") of each. The
     *  descriptor's MIDlet-Jar-Size is the JAR's size plus `sizeDelta`.
     *  Returns the descriptor's text, or null when a step failed. */
    static String makeSuite(Path work, Path site, String cls, String name, String version, String file,
                            String manifest, String descriptor, int sizeDelta)
        throws IOException, InterruptedException {
        final String jdk = System.getenv("R740_JDK_BIN");
        final Path dir = work.resolve(file);
        final Path classes = dir.resolve("classes");
        Files.createDirectories(classes);
        final Path source = dir.resolve(cls + ".java");
        Files.copy(Path.of(System.getenv("R740_OTA_MIDLETS"), cls + ".java"), source);
        final Path log = dir.resolve("build.log");
        if (!run(Arrays.asList(jdk + "/javac", "-nowarn", "-Xlint:-options", "-source", "7", "-target", "7",
                               "-bootclasspath", System.getenv("R740_CLASSLIB_DIR"), "-d", classes.toString(),
                               source.toString()), log))
            return null;
        final String common = "MIDlet-Name: " + name + "\nMIDlet-Version: " + version + "\nMIDlet-Vendor: Velto\n"
                              + "MIDlet-1: " + name + ", , " + cls + "\n"
                              + "MicroEdition-Profile: MIDP-1.0\nMicroEdition-Configuration: CLDC-1.0\n";
        Files.write(dir.resolve("m.mf"), (common + manifest).getBytes(StandardCharsets.US_ASCII));
        final Path jar = site.resolve(file + ".jar");
        if (!run(Arrays.asList(jdk + "/jar", "cfm", jar.toString(), dir.resolve("m.mf").toString(), "-C",
                               classes.toString(), "."), log))
            return null;
        final String jad = (common + descriptor + "MIDlet-Jar-URL: " + file + ".jar\nMIDlet-Jar-Size: " +
                            (Files.size(jar) + sizeDelta) + "\n").replace("\n", "\r\n");
        Files.write(site.resolve(file + ".jad"), jad.getBytes(StandardCharsets.US_ASCII));
        return jad;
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
        final String jad = makeSuite(work, site, "Dial", "Abacus", "1.0", "app", "",
                                     "MIDlet-Install-Notify: " + base + "notify\n", 0);
        BootTest.check(jad != null, "the suite compiled and packed into the server's folder");
        if (jad == null) return;
        if (!openDescriptor(base, "app")) return;
    }

    public static int run() throws InterruptedException {
        device = new Device();
        BootTest.bootDevice(device, states);
        final boolean idle = expectPicture(System.getenv("R740_IDLE_GOLDEN")) &&
                             expectPicture(System.getenv("R740_REGISTERED_GOLDEN"));
        final String base = System.getenv("R740_OTA_BASE");
        BootTest.check(base != null && !base.isEmpty(), "the server on 127.0.0.1 runs (" + base + ")");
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
