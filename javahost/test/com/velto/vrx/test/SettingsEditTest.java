package com.velto.vrx.test;

import com.velto.vrx.data.BrowserResponse;
import com.velto.vrx.emulator.EmulatorBrowser;
import com.velto.vrx.emulator.EmulatorDevice;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.util.List;
import java.util.concurrent.BlockingQueue;
import java.util.concurrent.LinkedBlockingQueue;
import java.util.concurrent.TimeUnit;

/** A user's edit of the browsing connection settings, kept over a restart:
 *  two runs of the emulator, each in a process of its own, on one data
 *  folder. "edit" boots, opens the browser's settings from the menu with
 *  the phone's keys, the connection page and the active set, switches the
 *  proxy on and enters its address and port (the settings list then shows
 *  them), and shuts down; "edited" boots again and opens a page of the
 *  origin server from the host, which reaches the phone through the proxy.
 *  The servers and the goldens come from the test program's environment:
 *  R740_EDIT_PROXY_PORT, R740_EDIT_PROXY_LOG, R740_EDIT_ORIGIN_PORT,
 *  R740_EDIT_ORIGIN_LOG, R740_EDIT_GOLDEN_DIR, R740_REGISTERED_GOLDEN.
 *  run() returns the number of failed checks. */
public final class SettingsEditTest {
    private static final long STATE_WAIT_MS = 60000;
    private static final long BOOT_WAIT_MS = 120000;
    private static final long WAIT_MS = 60000;

    static native String phase();
    /** The phone-side checks of the phase: empty when all passed. */
    static native String phoneChecks(String phase);
    /** Waits (at most `ms`) until the phone shows a query and answers it
     *  with `text` as the user would type it; false when none came. */
    static native boolean answerQuery(String text, int ms);
    /** Whether the menu server shows menu `item` with its entry at
     *  `position` (from 1) focused, waiting at most `ms` for it. */
    static native boolean menuShows(int item, int position, int ms);
    private static final int SOFT_KEY_MENU = 0x0886, BROWSER_SETTINGS_ENTRY = 3;

    // The phone's keys by the host's key numbers.
    private static final int KEY_SELECT = 14, KEY_UP = 23, KEY_DOWN = 24, KEY_SOFT_LEFT = 25, KEY_SOFT_RIGHT = 26;

    private static final EmulatorDevice keys = new EmulatorDevice();

    private static void press(int key) {
        keys.deviceSetKeyState(key, true);
        keys.deviceSetKeyState(key, false);
    }

    private static void presses(int key, int times) {
        for (int i = 0; i < times; ++i) press(key);
    }

    private static String golden(String name) { return System.getenv("R740_EDIT_GOLDEN_DIR") + "/" + name; }

    static final BlockingQueue<BrowserResponse> responses = new LinkedBlockingQueue<>();

    static final class Browser extends EmulatorBrowser {
        @Override public void browserResponseReceived(BrowserResponse r) { responses.add(r); }
    }

    private static List<String> lines(Path log) {
        try {
            return Files.exists(log) ? Files.readAllLines(log, StandardCharsets.UTF_8) : List.of();
        } catch (java.io.IOException e) {
            return List.of("(the log cannot be read: " + e + ")");
        }
    }

    /** Whether the server's log holds `line`, waiting for it. */
    private static boolean logged(Path log, String line) throws InterruptedException {
        final long end = System.currentTimeMillis() + WAIT_MS;
        while (!lines(log).contains(line)) {
            if (System.currentTimeMillis() > end) {
                System.out.println("the log " + log + ": " + lines(log));
                return false;
            }
            Thread.sleep(20);
        }
        return true;
    }

    /** The edit, key by key, from the idle screen. */
    private static void edit() throws InterruptedException {
        // The idle screen once the phone is registered (the network's name
        // is drawn then).
        BootTest.expectDisplay(System.getenv("R740_REGISTERED_GOLDEN"));
        // The menu of the idle screen's soft key: its third entry is the
        // browser's settings.
        press(KEY_SOFT_RIGHT);
        BootTest.check(menuShows(SOFT_KEY_MENU, 1, (int) WAIT_MS), "the soft key opens its menu");
        presses(KEY_DOWN, BROWSER_SETTINGS_ENTRY - 1);
        BootTest.check(menuShows(SOFT_KEY_MENU, BROWSER_SETTINGS_ENTRY, (int) WAIT_MS),
                       "two down keys: the browser's settings focused");
        BootTest.expectDisplay(golden("edit_menu_settings.png"));
        press(KEY_SOFT_LEFT);
        // Its soft key: the browser's settings, the connection page focused.
        BootTest.expectDisplay(golden("edit_settings.png"));
        press(KEY_SELECT);
        // The connection page: the active set, and editing it.
        BootTest.expectDisplay(golden("edit_connection.png"));
        press(KEY_DOWN);
        press(KEY_SELECT);
        // The set's rows; the third says whether the proxy is used.
        BootTest.expectDisplay(golden("edit_set.png"));
        presses(KEY_DOWN, 2);
        press(KEY_SELECT);
        BootTest.expectDisplay(golden("edit_proxy_options.png"));
        // The first option uses the proxy; the left soft key takes it.
        press(KEY_UP);
        press(KEY_SOFT_LEFT);
        // The note of the change; its soft key ends it.
        BootTest.expectDisplay(golden("edit_proxy_note.png"));
        press(KEY_SOFT_RIGHT);
        // The proxy's address and port: the row after, two entries.
        BootTest.expectDisplay(golden("edit_set_proxy.png"));
        press(KEY_DOWN);
        press(KEY_SELECT);
        BootTest.check(answerQuery("127.0.0.1", (int) WAIT_MS), "the address query shown and answered 127.0.0.1");
        BootTest.expectDisplay(golden("edit_address_note.png"));
        press(KEY_SOFT_RIGHT);
        BootTest.expectDisplay(golden("edit_set_address.png"));
        press(KEY_SELECT);
        BootTest.check(answerQuery("127.0.0.1", (int) WAIT_MS), "the address query again, left as it is");
        final String port = System.getenv("R740_EDIT_PROXY_PORT");
        BootTest.check(answerQuery(port, (int) WAIT_MS), "the port query shown and answered " + port);
        BootTest.expectDisplay(golden("edit_port_note.png"));
        press(KEY_SOFT_RIGHT);
        // The list shows what the user entered.
        BootTest.expectDisplay(golden("edit_set_done.png"));
    }

    /** After the restart: a page of the origin opened from the host. */
    private static void load() throws InterruptedException {
        final Path proxyLog = Paths.get(System.getenv("R740_EDIT_PROXY_LOG"));
        final Path originLog = Paths.get(System.getenv("R740_EDIT_ORIGIN_LOG"));
        final String url = "http://127.0.0.1:" + System.getenv("R740_EDIT_ORIGIN_PORT") + "/page";
        final Browser browser = new Browser();
        browser.registerContentListener();
        browser.browserLoad(url, 0);
        BootTest.check(logged(proxyLog, "GET " + url + " HTTP/1.1"), "the proxy's log holds GET " + url + " HTTP/1.1");
        BrowserResponse response;
        do {
            response = responses.poll(WAIT_MS, TimeUnit.MILLISECONDS);
        } while (response != null && !url.equals(response.getRequestUrl()));
        BootTest.check(response != null && response.getStatus() == 200 &&
                           new String(response.getBody(), StandardCharsets.ISO_8859_1).contains("through the proxy"),
                       "browserResponseReceived of " + url + " with 200 and the proxy's page (" + response + ")");
        BootTest.expectDisplay(golden("edited_page.png"));
        BootTest.check(lines(originLog).isEmpty(), "the origin was not asked (" + lines(originLog) + ")");
        browser.unregisterContentListener();
    }

    public static int run() throws InterruptedException {
        final String phase = phase();
        final BootTest.Device device = new BootTest.Device();
        device.registerDeviceListener();
        device.registerDeviceGUIListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        Integer got = BootTest.states.poll(STATE_WAIT_MS, TimeUnit.MILLISECONDS);
        BootTest.check(got != null && got == 1, "state 1 after deviceInitialize (got " + got + ")");
        device.devicePowerOn();
        got = BootTest.states.poll(BOOT_WAIT_MS, TimeUnit.MILLISECONDS);
        BootTest.check(got != null && got == 2, "state 2 after devicePowerOn (got " + got + ")");
        if (got == null || got != 2) return BootTest.failures();

        if (phase.equals("edit")) edit();
        else load();
        final String problems = phoneChecks(phase);
        BootTest.check(problems.isEmpty(), "phone-side checks of " + phase + (problems.isEmpty() ? "" : ":\n" + problems));

        device.deviceShutdown();
        got = BootTest.states.poll(STATE_WAIT_MS, TimeUnit.MILLISECONDS);
        BootTest.check(got != null && got == 3, "state 3 after deviceShutdown (got " + got + ")");
        return BootTest.failures();
    }
}
