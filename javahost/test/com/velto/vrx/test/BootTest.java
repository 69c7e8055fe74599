package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;

import java.awt.image.BufferedImage;
import java.io.File;
import java.io.IOException;
import java.util.ArrayList;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;
import javax.imageio.ImageIO;

/** Boots the phone through the host classes without the emulator window and
 *  checks the device states; the phone-side checks run natively once the
 *  device runs. With R740_IDLE_GOLDEN naming a picture, the front end's
 *  view of the start is checked too: the display listener must get a frame
 *  equal to it (a mismatch writes the last frame beside it as
 *  NAME.actual.png). With R740_REGISTERED_GOLDEN naming a picture, the
 *  display must come to equal it once the phone-side checks have seen the
 *  phone registered (the idle screen with the network's name and signal);
 *  with R740_PAGE_BASE naming the test's page server, a page of it is then
 *  opened from the host and loads on the phone (BrowserRoad); otherwise,
 *  with R740_IDLE_GOLDEN, a URL opened through the browser after that must
 *  reach the phone's start-URL application. run() returns the number of
 *  failed checks. */
public final class BootTest {
    private static final long STATE_WAIT_MS = 60000;
    private static final long BOOT_WAIT_MS = 120000;
    private static final long FRAME_WAIT_MS = 60000;
    private static final long SETTLE_MS = 3000;
    private static final int SIZE = 128;

    /** The phone-side checks of the running phone: an empty text when all
     *  passed, else one line per failure. */
    static native String phoneChecks();

    static final BlockingQueue<Integer> states = new LinkedBlockingQueue<>();
    private static int failures;

    private static final Object frameLock = new Object();
    private static int lcdInitialized;
    private static String lcdSize = "";  // a size other than 128 x 128
    private static int frames;
    private static byte[] lastFrame;
    private static int lastDepth;
    // Every frame the listener got, in order (a frame that passes by while
    // a check waits is not missed); at most FRAMES_KEPT since the last check.
    private static final int FRAMES_KEPT = 256;
    private static final List<byte[]> frameList = new ArrayList<>();
    private static final List<Integer> depthList = new ArrayList<>();
    private static int framesChecked;

    static final class Device extends EmulatorDevice {
        @Override public void deviceStateChanged(int state) { states.add(state); }

        // The graphics task initialises the display again on light changes.
        @Override public void deviceLCDInitialized(int width, int height) {
            synchronized (frameLock) {
                ++lcdInitialized;
                if (width != SIZE || height != SIZE) lcdSize = ", once " + width + " x " + height;
            }
        }

        @Override public void deviceLCDChanged(int depth, byte[] frame) {
            synchronized (frameLock) {
                ++frames;
                lastDepth = depth;
                lastFrame = frame.clone();
                if (frameList.size() < FRAMES_KEPT) {
                    frameList.add(lastFrame);
                    depthList.add(depth);
                }
                frameLock.notifyAll();
            }
        }
    }

    /** A 128 x 128 frame of depth 12 (one little-endian word a pixel, 4 bits
     *  a component, rows top to bottom) as 8-bit RGB, each component times
     *  17; null for any other frame. */
    static BufferedImage decode(int depth, byte[] frame) {
        if (depth != 12 || frame == null || frame.length != SIZE * SIZE * 2) return null;
        final BufferedImage image = new BufferedImage(SIZE, SIZE, BufferedImage.TYPE_INT_RGB);
        for (int y = 0; y < SIZE; ++y) {
            for (int x = 0; x < SIZE; ++x) {
                final int i = 2 * (y * SIZE + x);
                final int word = (frame[i] & 0xFF) | (frame[i + 1] & 0xFF) << 8;
                final int r = (word >> 8 & 0xF) * 17, g = (word >> 4 & 0xF) * 17, b = (word & 0xF) * 17;
                image.setRGB(x, y, r << 16 | g << 8 | b);
            }
        }
        return image;
    }

    static boolean same(BufferedImage a, BufferedImage b) {
        if (a == null || b == null || a.getWidth() != b.getWidth() || a.getHeight() != b.getHeight()) return false;
        return sameAt(a, b, 0, 0);
    }

    /** Whether the area of `a` at (x, y) of the size of `b` shows `b`. */
    static boolean sameAt(BufferedImage a, BufferedImage b, int left, int top) {
        if (a == null || b == null || left < 0 || top < 0 || left + b.getWidth() > a.getWidth() ||
            top + b.getHeight() > a.getHeight())
            return false;
        for (int y = 0; y < b.getHeight(); ++y) {
            for (int x = 0; x < b.getWidth(); ++x) {
                if ((a.getRGB(left + x, top + y) & 0xFFFFFF) != (b.getRGB(x, y) & 0xFFFFFF)) return false;
            }
        }
        return true;
    }

    /** What the WAE context answers a navigation now (166 while a script
     *  runs), asked on the phone; the boot test's own. */
    static native int scriptBusyStatus();

    /** How many continue round trips of a paused script (the query to the
     *  WML user agent, its answer to the engine) have passed so far, counted
     *  from the first call on; the boot test's own. */
    static native int scriptContinues();

    /** The confirmation queries the phone's confirmation dialog was started
     *  with: "N:prompt|key A|key B", N of them so far, the texts of the one
     *  confirmAnswer answered last; the boot test's own. */
    static native String confirmShown();
    /** Waits for the confirmation query on the display and answers it as
     *  the user does, with the key giving `answer` (2 key A, the left soft
     *  key; 1 key B, the right): false when none showed. */
    static native boolean confirmAnswer(int answer);

    /** The MIDlet road's (MidletRoad): whether the Java launcher shows a
     *  suite within `ms` and was given the "MIDLET" folder; whether the
     *  MIDlet printed a line beginning with `line` within `ms`; whether the
     *  launcher's panel is gone within `ms`. The boot test's own. */
    static native boolean midletLaunched(int ms);
    static native boolean midletPrinted(String line, int ms);
    static native boolean midletClosed(int ms);
    /** The LCD rectangle {x, y, width, height} of the Java display's current
     *  zone; zeros without a display. */
    static native int[] midletZone();

    /** Whether the phone's start-URL application took the host URL within
     *  `ms` milliseconds. */
    static native boolean startUrlTaken(String url, int ms);

    /** A page opened from the host reaches the phone's start-URL
     *  application. */
    private static void openFromTheHost() {
        final String url = "http://www.example.invalid/deck.wml";
        new EmulatorBrowser().browserLoad(url, 0);
        check(startUrlTaken(url, (int) STATE_WAIT_MS), "opening " + url + " reaches the start-URL application");
    }

    /** Waits until a frame the display listener got after the frame that the
     *  previous check matched shows the golden picture; on a mismatch writes
     *  the last frame beside the golden. */
    static void expectDisplay(String goldenPath) throws InterruptedException {
        expectDisplay(goldenPath, 0, 0);
    }

    /** As expectDisplay, for a golden picture of the area of the display at
     *  (areaX, areaY); a mismatch writes that area of the last frame. */
    static void expectDisplay(String goldenPath, int areaX, int areaY) throws InterruptedException {
        BufferedImage golden = null;
        try {
            golden = ImageIO.read(new File(goldenPath));
        } catch (IOException e) {
            System.out.println("cannot read " + goldenPath + ": " + e.getMessage());
        }
        check(golden != null, "the golden picture " + goldenPath);
        final long end = System.currentTimeMillis() + FRAME_WAIT_MS;
        BufferedImage shown = null;
        boolean match = false;
        synchronized (frameLock) {
            // The frames checked before are dropped, so that a long run keeps
            // room for the frames still to come.
            frameList.subList(0, framesChecked).clear();
            depthList.subList(0, framesChecked).clear();
            framesChecked = 0;
            // Without a golden (a new picture is being made), the frame
            // written beside it is the one the display settled on.
            for (int seen = -1; golden == null && seen != frames && System.currentTimeMillis() < end;) {
                seen = frames;
                frameLock.wait(SETTLE_MS);
            }
            while (true) {
                for (; framesChecked < frameList.size() && !match; ++framesChecked)
                    match = sameAt(decode(depthList.get(framesChecked), frameList.get(framesChecked)), golden, areaX,
                                   areaY);
                shown = decode(lastDepth, lastFrame);
                final long left = end - System.currentTimeMillis();
                if (match || left <= 0 || golden == null) break;
                frameLock.wait(left);
            }
            check(lcdInitialized >= 1 && lcdSize.isEmpty(),
                  "the display listener initialised, 128 x 128 (" + lcdInitialized + " times" + lcdSize + ")");
            check(frames >= 1, "the display listener got frames (" + frames + ")");
        }
        String where = "";
        if (!match && shown != null) {
            final File actual = new File(goldenPath.replaceAll("\\.png$", "") + ".actual.png");
            try {
                final BufferedImage area = golden == null ? shown
                    : shown.getSubimage(areaX, areaY, Math.min(golden.getWidth(), SIZE - areaX),
                                        Math.min(golden.getHeight(), SIZE - areaY));
                ImageIO.write(area, "png", actual);
                where = "; the last frame is in " + actual;
            } catch (IOException e) {
                where = "; the last frame could not be written: " + e.getMessage();
            }
        }
        check(match, "a frame equals " + goldenPath + where);
    }

    /** The checks failed so far (of the drivers that share these checks). */
    static int failures() { return failures; }

    static void check(boolean ok, String what) {
        if (ok) {
            System.out.println("ok: " + what);
        } else {
            ++failures;
            System.out.println("FAILED: " + what);
        }
    }

    private static void expectState(int state, long waitMs, String when) throws InterruptedException {
        expectState(states, state, waitMs, when);
    }

    /** Checks that the next state `queue` hears within `waitMs` is `state`. */
    static void expectState(BlockingQueue<Integer> queue, int state, long waitMs, String when)
        throws InterruptedException {
        final Integer got = queue.poll(waitMs, TimeUnit.MILLISECONDS);
        check(got != null && got == state, "state " + state + " " + when + " (got " + got + ")");
    }

    /** Registers the device's listeners, initialises it and powers it on,
     *  checking states 1 and 2 as `queue` hears them. */
    static void bootDevice(EmulatorDevice device, BlockingQueue<Integer> queue) throws InterruptedException {
        device.registerDeviceListener();
        device.registerDeviceGUIListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        expectState(queue, 1, STATE_WAIT_MS, "after deviceInitialize");
        device.devicePowerOn();
        expectState(queue, 2, BOOT_WAIT_MS, "after devicePowerOn");
    }

    /** Deletes a file, or a folder with everything in it. */
    static void deleteTree(File f) {
        final File[] children = f.listFiles();
        if (children != null) for (File c : children) deleteTree(c);
        f.delete();
    }

    /** The properties a program gives its boot (R740_BOOT_PROPERTIES: lines
     *  of name=value), set through the host before power-on. */
    static void setBootProperties(EmulatorDevice device) {
        final String given = System.getenv("R740_BOOT_PROPERTIES");
        if (given == null || given.isEmpty()) return;
        for (String line : given.split("\n")) {
            final int eq = line.indexOf('=');
            if (eq > 0) device.deviceSetProperty(line.substring(0, eq), line.substring(eq + 1));
        }
    }

    public static int run() throws InterruptedException {
        Device device = new Device();
        device.registerDeviceListener();
        device.registerDeviceGUIListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        expectState(1, STATE_WAIT_MS, "after deviceInitialize");
        setBootProperties(device);

        long start = System.nanoTime();
        device.devicePowerOn();
        expectState(2, BOOT_WAIT_MS, "after devicePowerOn");
        System.out.println("device running after " + (System.nanoTime() - start) / 1000000 + " ms");

        final String golden = System.getenv("R740_IDLE_GOLDEN");
        if (golden != null && !golden.isEmpty()) expectDisplay(golden);

        String problems = phoneChecks();
        check(problems.isEmpty(), "phone-side checks" + (problems.isEmpty() ? "" : ":\n" + problems));

        // The phone-side checks saw the phone registered; the idle screen
        // then shows the network (its frame follows within the wait).
        final String registered = System.getenv("R740_REGISTERED_GOLDEN");
        if (registered != null && !registered.isEmpty()) expectDisplay(registered);
        // Last: what the browser shows of the page does not reach the
        // pictures above.
        // With the page server (R740_PAGE_BASE), a page of it is opened and
        // shown; otherwise a URL from the host only reaches the phone.
        final String pages = System.getenv("R740_PAGE_BASE");
        if (pages != null && !pages.isEmpty()) {
            new BrowserRoad(pages, java.nio.file.Paths.get(System.getenv("R740_PAGE_LOG"))).run();
        } else if (golden != null && !golden.isEmpty()) {
            openFromTheHost();
        }
        // With R740_MIDLET_SOURCE naming a Canvas MIDlet's source, it is
        // compiled, opened from the host and run (MidletRoad).
        final String midlet = System.getenv("R740_MIDLET_SOURCE");
        if (midlet != null && !midlet.isEmpty())
            new MidletRoad(midlet, System.getenv("R740_MIDLET_GOLDEN_DIR")).run();

        device.deviceShutdown();
        expectState(3, STATE_WAIT_MS, "after deviceShutdown");
        return failures;
    }
}
