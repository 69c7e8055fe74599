package com.velto.vrx.test;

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

/** The Java menu on the phone booted through the host classes, as a user
 *  meets it. Three suites are compiled by the JDK against the phone's class
 *  library and packed at test time, each with a 32 x 32 icon written by
 *  Pillow: Abacus and Bingo (Dial.java, a canvas whose bar grows with '5',
 *  '#' ends it) and Crash (Fault.java, whose start throws); they are stored
 *  in "applications" after the boot. From the idle screen the left soft key
 *  opens the main menu, six downs reach its Java entry, the left soft key
 *  enters it and selects "Applications" (item 31): the list of the three
 *  suites. The send key starts the highlighted suite, '5' changes its
 *  frame, its own end brings the list back; the options key's Details show
 *  the suite's details, its Net access "not allowed" stores 3 in byte 2 of
 *  the suite's Java header and says so; the throwing MIDlet brings the
 *  query about its exception, whose left key shows the exception's text
 *  and whose right key ends the MIDlet; Bingo's Delete first shows its
 *  descriptor's "MIDlet-Delete-Confirm" text. The list shows each suite's name beside its
 *  icon, the newest first: each suite is stored in a second of its own.
 *  Whole LCD frames against the goldens R740_JAVA_MENU_GOLDEN_DIR
 *  /java_menu_*.png; every wait is bounded. run() returns the failed checks. */
public final class JavaMenuProbe {
    private static final long STATE_WAIT_MS = 60000;
    private static final int WAIT_MS = 60000;
    private static final long FRAME_WAIT_MS = 60000;
    private static final long SETTLE_MS = 3000;
    private static final int SIZE = 128;
    // The phone's keys by the host's key numbers.
    private static final int KEY_5 = 5, KEY_POUND = 11, KEY_SEND = 14, KEY_UP = 23, KEY_DOWN = 24,
                             KEY_SOFT_LEFT = 25, KEY_SOFT_RIGHT = 26;
    // The main menu's rows before its Java entry.
    private static final int ROWS_BEFORE_JAVA = 6;
    // The first row of the soft keys' strip (their zones 0 100 62 17 and 66 100 62 17).
    private static final int SOFT_KEYS_TOP = 100;
    private static final int SUITES = 3;

    // The MIDlet road's natives (jvm_midlet_road.h).
    static native boolean midletLaunched(int ms);
    static native boolean midletPrinted(String line, int ms);
    static native boolean midletClosed(int ms);
    static native int[] midletZone();
    /** Stores the suite of the descriptor and JAR files in "applications":
     *  its folder, or -1. */
    static native int installSuite(String jad, String jar);
    /** Byte `at` of the Java header of the folder's descriptor; -1 without. */
    static native int headerByte(int folder, int at);
    /** The row the list of the suites focuses once it is not `notRow`
     *  (waiting at most `ms`); -1 when no list takes keys by then. */
    static native int listFocusOtherThan(int notRow, int ms);
    /** The row of the list that shows the suite `name`; -1 without. */
    static native int listRowOf(String name);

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

    private static void presses(int key, int times) {
        for (int i = 0; i < times; ++i) press(key);
    }

    private static String golden(String name) {
        return System.getenv("R740_JAVA_MENU_GOLDEN_DIR") + "/java_menu_" + name + ".png";
    }

    /** Waits until a frame after the one the previous check matched shows
     *  the golden `name` (the whole LCD). Without the golden (a new picture
     *  is being made) the frame the display settled on is written beside
     *  it; on a mismatch the last frame is. */
    private static boolean expectDisplay(String name) throws InterruptedException {
        return expectPicture(golden(name), 0, 0);
    }

    private static boolean expectPicture(String path) throws InterruptedException {
        return expectPicture(path, 0, 0);
    }

    /** As expectDisplay, for the golden picture at `path` of the area of
     *  the LCD at (left, top); true also when there is no golden yet (the
     *  road goes on to make the next ones). */
    private static boolean expectPicture(String path, int areaX, int areaY) throws InterruptedException {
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
                while (!pending.isEmpty() && !match) match = BootTest.sameAt(pending.removeFirst(), want, areaX, areaY);
                final long left = end - System.currentTimeMillis();
                if (match || left <= 0 || want == null) break;
                frameLock.wait(left);
            }
            shown = lastFrame;
        }
        if (!match && shown != null) {
            final File actual = new File(path.replaceAll("\\.png$", "") + ".actual.png");
            try {
                ImageIO.write(want == null ? shown
                              : shown.getSubimage(areaX, areaY, Math.min(want.getWidth(), SIZE - areaX),
                                                  Math.min(want.getHeight(), SIZE - areaY)),
                              "png", actual);
                System.out.println("the last frame is in " + actual);
            } catch (IOException e) {
                System.out.println("the last frame could not be written: " + e.getMessage());
            }
        }
        BootTest.check(match, "a frame equals " + path);
        return match || want == null;
    }

    // ---- The suites, made at test time ----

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

    /** A 32 x 32 icon, transparent around a shape of colour `rgb`, by Pillow. */
    private static boolean writeIcon(Path png, String rgb, int kind) throws IOException, InterruptedException {
        final String shape = kind == 0   ? "d.ellipse((2, 2, 29, 29), fill=c)"
                             : kind == 1 ? "d.rectangle((4, 4, 27, 27), fill=c)"
                                         : "d.polygon([(16, 2), (30, 29), (2, 29)], fill=c)";
        final String script = "import sys\nfrom PIL import Image, ImageDraw, ImageColor\n"
                              + "im = Image.new('RGBA', (32, 32), (0, 0, 0, 0))\n"
                              + "d = ImageDraw.Draw(im)\n"
                              + "c = ImageColor.getrgb('" + rgb + "') + (255,)\n" + shape + "\n"
                              + "im.save(sys.argv[1])\n";
        final Path py = png.resolveSibling(png.getFileName() + ".py");
        Files.write(py, script.getBytes(StandardCharsets.US_ASCII));
        return run(Arrays.asList("/usr/bin/python3", py.toString(), png.toString()), png.resolveSibling("icon.log"));
    }

    /** A suite named `name` of the MIDlet class `cls` (midlets/`cls`.java)
     *  with `icon` as its icon: its descriptor's path, or null. */
    private static Path makeSuite(Path dir, String cls, String name, Path icon, String attributes)
        throws IOException, InterruptedException {
        final String jdk = System.getenv("R740_JDK_BIN");
        final Path classes = dir.resolve("classes");
        Files.createDirectories(classes.resolve("icons"));
        final Path source = dir.resolve(cls + ".java");
        Files.copy(Path.of(System.getenv("R740_JAVA_MENU_MIDLETS"), cls + ".java"), source);
        final Path log = dir.resolve("build.log");
        if (!run(Arrays.asList(jdk + "/javac", "-nowarn", "-Xlint:-options", "-source", "7", "-target", "7",
                               "-bootclasspath", System.getenv("R740_CLASSLIB_DIR"), "-d", classes.toString(),
                               source.toString()), log))
            return null;
        Files.copy(icon, classes.resolve("icons/icon.png"));
        final String common = "MIDlet-Name: " + name + "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n"
                              + "MIDlet-Icon: /icons/icon.png\nMIDlet-1: " + name + ", /icons/icon.png, " + cls
                              + "\nMicroEdition-Profile: MIDP-1.0\nMicroEdition-Configuration: CLDC-1.0\n";
        Files.write(dir.resolve("m.mf"), common.getBytes(StandardCharsets.US_ASCII));
        final Path jar = dir.resolve(cls + ".jar");
        if (!run(Arrays.asList(jdk + "/jar", "cfm", jar.toString(), dir.resolve("m.mf").toString(), "-C",
                               classes.toString(), "."), log))
            return null;
        final String jad = (common + attributes + "MIDlet-Jar-URL: " + cls + ".jar\nMIDlet-Jar-Size: " + Files.size(jar)
                            + "\n").replace("\n", "\r\n");
        final Path descriptor = dir.resolve(cls + ".jad");
        Files.write(descriptor, jad.getBytes(StandardCharsets.US_ASCII));
        return descriptor;
    }

    /** Stores the suite made in `dir`: its folder, or -1. */
    private static int store(Path jad) {
        if (jad == null) return -1;
        final String name = jad.getFileName().toString().replaceAll("\\.jad$", "");
        return installSuite(jad.toString(), jad.resolveSibling(name + ".jar").toString());
    }

    /** Returns once the wall clock is well into the next second: the file
     *  services stamp entries to the second, from a clock that may lag the
     *  one here by a few milliseconds. */
    private static void nextSecond() throws InterruptedException {
        final long second = System.currentTimeMillis() / 1000;
        for (long now; (now = System.currentTimeMillis()) / 1000 == second || now % 1000 < 100;)
            Thread.sleep(now / 1000 == second ? 1000 - now % 1000 + 100 : 100 - now % 1000);
    }

    // ---- The user's road ----

    /** From the idle screen to the list of the installed suites. */
    private static boolean openList() throws InterruptedException {
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("main")) return false;
        presses(KEY_DOWN, ROWS_BEFORE_JAVA);
        if (!expectDisplay("main_java")) return false;
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("java")) return false;
        press(KEY_SOFT_LEFT);
        return expectDisplay("list");
    }

    /** The list of the suites is up: its soft keys, "Options" and "Back",
     *  the strip at the bottom of the LCD (the first time, the whole list
     *  is compared). */
    private static boolean expectList() throws InterruptedException {
        return expectPicture(golden("list_keys"), 0, SOFT_KEYS_TOP);
    }

    /** Moves the list's focus to the row of the suite `name` with the down
     *  key, one press at a time once the list takes keys and its focus has
     *  followed. */
    private static boolean focusRow(String name) {
        int now = listFocusOtherThan(-1, WAIT_MS);
        final int row = listRowOf(name);
        for (int presses = 0; now >= 0 && now != row && presses < SUITES; ++presses) {
            press(KEY_DOWN);
            now = listFocusOtherThan(now, WAIT_MS);
        }
        BootTest.check(row >= 0 && now == row, "the list focuses " + name + "'s row " + row + " (" + now + ")");
        return row >= 0 && now == row;
    }

    private static void road(int abacus) throws InterruptedException {
        // 1. Item 31: the list of the three suites (its soft keys; see expectList).
        if (!openList()) return;

        // 2. The send key starts the highlighted suite, Abacus.
        if (!focusRow("Abacus")) return;
        press(KEY_SEND);
        BootTest.check(midletPrinted("paint 0", WAIT_MS), "Abacus paints its first frame");
        if (!expectDisplay("abacus_first")) return;
        press(KEY_5);
        BootTest.check(midletPrinted("paint 1", WAIT_MS), "'5' grows Abacus's bar");
        if (!expectDisplay("abacus_five")) return;
        press(KEY_POUND);
        BootTest.check(midletPrinted("ending", WAIT_MS), "'#' makes Abacus end itself");
        BootTest.check(midletClosed(WAIT_MS), "the launcher's panel closes");
        if (!expectList()) return;

        // 3. The options key on Abacus; Details, the last option, through
        //    the info delegate.
        if (!focusRow("Abacus")) return;
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("options")) return;
        press(KEY_UP);
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("details")) return;
        press(KEY_SOFT_RIGHT);
        if (!expectDisplay("options_details")) return;
        press(KEY_SOFT_RIGHT);
        if (!expectList()) return;

        // 5. Abacus's Net access, the third option: "not allowed", the
        //    third choice, stores 3 in byte 2 of the suite's Java header
        //    (the listing stored 1, "ask first") and says so (text 0x02E1).
        BootTest.check(headerByte(abacus, 2) == 1, "byte 2 of Abacus's header is 1 (" + headerByte(abacus, 2) + ")");
        if (!focusRow("Abacus")) return;
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("options")) return;
        presses(KEY_DOWN, 2);
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("net_access")) return;
        presses(KEY_DOWN, 2);
        press(KEY_SOFT_LEFT);
        final long end = System.currentTimeMillis() + WAIT_MS;
        while (headerByte(abacus, 2) != 3 && System.currentTimeMillis() < end) Thread.sleep(50);
        BootTest.check(headerByte(abacus, 2) == 3, "\"not allowed\" stores 3 in byte 2 of Abacus's header (" +
                                                     headerByte(abacus, 2) + ")");
        if (!expectDisplay("net_not_allowed")) return;
        // Its OK (the right soft key): the options again.
        press(KEY_SOFT_RIGHT);
        if (!expectDisplay("options_net")) return;
        press(KEY_SOFT_RIGHT);
        if (!expectList()) return;

        // 4. Crash, in the list opened anew (Back leaves it for the Java
        //    entry): its start throws.
        press(KEY_SOFT_RIGHT);
        if (!expectDisplay("java")) return;
        press(KEY_SOFT_LEFT);
        if (!expectList() || !focusRow("Crash")) return;
        press(KEY_SEND);
        BootTest.check(midletPrinted("throwing", WAIT_MS), "Crash's start throws");
        if (!expectDisplay("exception")) return;
        // Its left key shows the exception's details; back from them, the
        // query again; its right key ends the MIDlet, and the list is back.
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("exception_details")) return;
        press(KEY_SOFT_RIGHT);
        if (!expectDisplay("exception")) return;
        press(KEY_SOFT_RIGHT);
        BootTest.check(midletClosed(WAIT_MS), "the launcher's panel closes after the exception");
        if (!expectList()) return;

        // 6. Bingo's Delete, the second option: its descriptor's
        //    "MIDlet-Delete-Confirm" text first; back from it, the options.
        if (!focusRow("Bingo")) return;
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("options")) return;
        press(KEY_DOWN);
        press(KEY_SOFT_LEFT);
        if (!expectDisplay("delete_confirm")) return;
        press(KEY_SOFT_RIGHT);
        if (!expectDisplay("options_delete")) return;
        press(KEY_SOFT_RIGHT);
        if (!expectList()) return;
    }

    public static int run() throws InterruptedException {
        device = new Device();
        BootTest.bootDevice(device, states);
        // The idle screen, then registered: the network's name is on it
        // before the menu opens.
        final boolean idle = expectPicture(System.getenv("R740_IDLE_GOLDEN")) &&
                             expectPicture(System.getenv("R740_REGISTERED_GOLDEN"));

        Path dir = null;
        int crash = -1, bingo = -1, abacus = -1;
        try {
            dir = Files.createTempDirectory("r740-javamenu");
            final Path red = dir.resolve("red.png"), green = dir.resolve("green.png"), blue = dir.resolve("blue.png");
            BootTest.check(writeIcon(red, "#D02020", 0) && writeIcon(green, "#20A020", 1) &&
                           writeIcon(blue, "#2040D0", 2), "Pillow writes the three icons");
            final Path a = dir.resolve("abacus"), b = dir.resolve("bingo"), c = dir.resolve("crash");
            // The list shows the newest first by the seconds the suites were
            // stored in; each gets a second of its own.
            final Path crashJad = makeSuite(c, "Fault", "Crash", blue, "");
            final Path bingoJad = makeSuite(b, "Dial", "Bingo", green, "MIDlet-Delete-Confirm: Bingo keeps no scores.\n");
            final Path abacusJad = makeSuite(a, "Dial", "Abacus", red, "");
            crash = store(crashJad);
            nextSecond();
            bingo = store(bingoJad);
            nextSecond();
            abacus = store(abacusJad);
        } catch (IOException e) {
            System.out.println("the suites: " + e);
        }
        BootTest.check(crash >= 0 && bingo >= 0 && abacus >= 0,
                       "three suites compiled, packed and stored in \"applications\" (" + crash + ", " + bingo + ", " +
                           abacus + ")");
        try {
            if (idle && abacus >= 0 && bingo >= 0 && crash >= 0) road(abacus);
        } finally {
            if (dir != null) BootTest.deleteTree(dir.toFile());
        }

        device.deviceShutdown();
        BootTest.expectState(states, 3, STATE_WAIT_MS, "after deviceShutdown");
        return BootTest.failures();
    }
}
