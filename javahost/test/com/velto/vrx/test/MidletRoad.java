package com.velto.vrx.test;

import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.Arrays;
import java.util.List;

/** A Canvas MIDlet opened on the booted phone the way a developer opens
 *  one: its source compiled by the JDK's javac against the phone's class
 *  library, packed by jar, its descriptor beside it; browserLoad of the
 *  descriptor's file URL installs it through the start-URL application into
 *  the "MIDLET" folder and the Java launcher shows it. Its first frame and
 *  the frame after '2' (the square moved up) show the booted-phone test's
 *  goldens in the Java area; '5' is FIRE; '#' ends it and the launcher's panel closes. */
final class MidletRoad {
    private static final int WAIT_MS = 60000;
    // The phone's keys by the host's key numbers.
    private static final int KEY_2 = 2, KEY_5 = 5, KEY_POUND = 11;

    private final Path source;    // Square.java
    private final String goldens; // the folder of the booted test's goldens
    private final EmulatorDevice device = new EmulatorDevice();

    MidletRoad(String source, String goldens) {
        this.source = Path.of(source);
        this.goldens = goldens;
    }

    private static boolean run(List<String> command) throws InterruptedException {
        try {
            final Process p = new ProcessBuilder(command).inheritIO().start();
            return p.waitFor() == 0;
        } catch (IOException e) {
            System.out.println(command + ": " + e);
            return false;
        }
    }

    /** The suite in `dir`: square.jad and square.jar; null when a step
     *  failed. */
    private Path makeSuite(Path dir) throws IOException, InterruptedException {
        Files.copy(source, dir.resolve("Square.java"));
        return packSuite(dir, "Square", "square", "");
    }

    /** A one-MIDlet suite from `dir`/`name`.java, compiled by the JDK against
     *  the class library: `file`.jar and its descriptor `file`.jad, which it
     *  returns (null when a step failed). The MIDlet's class is `name`;
     *  `attributes` (lines ending in "\n") join both. */
    static Path packSuite(Path dir, String name, String file, String attributes)
        throws IOException, InterruptedException {
        final String jdk = System.getenv("R740_JDK_BIN");
        final Path classes = dir.resolve("classes");
        Files.createDirectories(classes);
        if (!run(Arrays.asList(jdk + "/javac", "-nowarn", "-Xlint:-options", "-source", "7", "-target", "7",
                               "-bootclasspath", System.getenv("R740_CLASSLIB_DIR"), "-d", classes.toString(),
                               dir.resolve(name + ".java").toString())))
            return null;
        final String all = "MIDlet-Name: " + name + "\nMIDlet-Version: 1.0\nMIDlet-Vendor: Velto\n" +
                           "MIDlet-1: " + name + ", , " + name + "\n" + attributes;
        Files.write(dir.resolve("m.mf"), all.getBytes(StandardCharsets.US_ASCII));
        final Path jar = dir.resolve(file + ".jar");
        if (!run(Arrays.asList(jdk + "/jar", "cfm", jar.toString(), dir.resolve("m.mf").toString(), "-C",
                               classes.toString(), ".")))
            return null;
        final String jad = all.replace("\n", "\r\n") + "MIDlet-Jar-URL: " + file + ".jar\r\nMIDlet-Jar-Size: " +
                           Files.size(jar) + "\r\n";
        final Path descriptor = dir.resolve(file + ".jad");
        Files.write(descriptor, jad.getBytes(StandardCharsets.US_ASCII));
        return descriptor;
    }

    private void press(int key) {
        device.deviceSetKeyState(key, true);
        device.deviceSetKeyState(key, false);
    }

    void run() throws InterruptedException {
        Path dir = null;
        Path jad = null;
        try {
            dir = Files.createTempDirectory("r740-midlet");
            jad = makeSuite(dir);
        } catch (IOException e) {
            System.out.println("the suite: " + e);
        }
        BootTest.check(jad != null, "the Canvas MIDlet compiled and packed with its descriptor");
        if (jad == null) return;

        final String url = jad.toUri().toString();
        new EmulatorBrowser().browserLoad(url, 0);
        BootTest.check(BootTest.midletLaunched(WAIT_MS),
                       "browserLoad(" + url + ") installs the suite into \"MIDLET\" and the launcher shows it");
        BootTest.check(BootTest.midletPrinted("paint at 54,54 size ", WAIT_MS), "the MIDlet paints its first frame");
        final int[] zone = BootTest.midletZone();
        BootTest.expectDisplay(goldens + "/canvas_first.png", zone[0], zone[1]);

        press(KEY_5);
        BootTest.check(BootTest.midletPrinted("key 53 action 8", WAIT_MS), "'5' reaches keyPressed(53) as FIRE");
        press(KEY_2);
        BootTest.check(BootTest.midletPrinted("key 50 action 1", WAIT_MS) && BootTest.midletPrinted("paint at 54,44 size ", WAIT_MS),
                       "'2' is UP and moves the square up");
        BootTest.expectDisplay(goldens + "/canvas_up.png", zone[0], zone[1]);

        press(KEY_POUND);
        BootTest.check(BootTest.midletClosed(WAIT_MS), "'#' ends the MIDlet and the launcher's panel closes");
        BootTest.deleteTree(dir.toFile());
    }
}
