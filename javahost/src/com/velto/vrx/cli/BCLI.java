package com.velto.vrx.cli;

import com.velto.vrx.emulator.ConsoleDevice;
import com.velto.vrx.emulator.EmulatorBrowser;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/** The command-line front end: boots the emulator without its window, prints
 *  the device states and takes commands from standard input until "quit" or
 *  the end of the input. A command that fails says why; the emulator runs
 *  on. */
public final class BCLI {
    private static final long START_WAIT_MS = 120000;
    private static final long SHUTDOWN_WAIT_MS = 60000;
    private static final String USAGE =
        "Commands: open URL (or a file path), key ID (0 to 255, pressed and released), quit,"
            + " fkey N (function key 0 to 51 of the simulated network)";
    /** The commands, one a line: the command, a tab, what it does. */
    private static final String[] COMMANDS = {
        "open URL\tOpens a web URL (http://, https://, or www. for http://www.), a file:// URL or a file path"
            + " (relative paths from the current folder) in the phone's browser.",
        "key ID\tPresses and releases the phone key with host key id 0 to 255"
            + " (1 to 9 and 10 the digits 1 to 9 and 0, 11 #, 12 *).",
        "quit\tShuts the emulator down and ends (so does the end of the input).",
        "fkey N\tPresses function key N (0 to 51) of the simulated network: the remote party's and the"
            + " network's test actions, below.",
    };
    /** The function keys of the simulated network, one a line: the key (or
     *  the range), a tab, what a press does. The README's table of the keys
     *  is this list. */
    static final String[] FUNCTION_KEYS = {
        "0\tSIM status selector: the next indication",
        "1\tSIM status selector: the previous indication",
        "2\tSIM status selector: the next status value",
        "3\tSIM status selector: the previous status value",
        "4\tsends the selected SIM status indication with the selected value to the phone",
        "5\tloads the toolkit script after the loaded one that has another name",
        "6\tloads the next toolkit script of the list",
        "7\truns the next step of the loaded toolkit script (the card sends its command)",
        "8\twrites the card's state as sim_data.txt",
        "9\tsends the SIM server's upper layer its test message 42",
        "10\tan incoming call from the next test caller",
        "11\tthe remote party answers: the call is connected",
        "12\tthe remote party is alerted (it rings)",
        "13\tthe network gives the call's number again",
        "14\tthe network disconnects the call",
        "15\tthe network releases the call (the remote party hangs up)",
        "16\tthe network clears the call",
        "17\tresets the call type selector",
        "18\tresets the call notification selector",
        "19\tsends the network's call notification",
        "20\tthe charger is connected or removed",
        "21\tnothing",
        "22\tthe network rejects the call changes and DTMF from now on, or takes them again",
        "23\tthe accessory is connected or removed",
        "24\tnothing",
        "25\tnothing",
        "26\tthe next test short message or cell broadcast arrives",
        "27\tselects the next stored test message",
        "28\tsends the selected stored test message",
        "29\tswitches the line of incoming calls",
        "30\tswitches a keyboard interface input of the energy management",
        "31\tswitches the network off or on",
        "32\tremoves or inserts the SIM card",
        "33\tthe network's supplementary service notification",
        "34\ta USSD notification \"USSD notification received\"",
        "35\tswitches the network's USSD off or on",
        "36-51\tnothing",
    };
    private static final int FUNCTION_KEY_COUNT = 52;

    private BCLI() {}

    public static void main(String[] args) throws Exception {
        // The emulator writes its options for -help and does not start; the
        // commands come from here.
        final boolean help = asksForHelp(args);
        final ConsoleDevice device = new ConsoleDevice();
        device.registerDeviceListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        boolean started = false;
        try {
            device.devicePowerOn();
            // -help ends the start at once (state 3); an option's value that
            // reads -help does not.
            if (help && device.state() == 3) {
                printCommands();
                return;
            }
            // A refused start (its reason is on standard error) ends in state 3.
            started = device.awaitState(2, START_WAIT_MS) && device.state() == 2;
            if (started) {
                commands(device);
            } else {
                System.err.println("The device did not start");
            }
        } finally {
            device.deviceShutdown();
            device.awaitState(3, SHUTDOWN_WAIT_MS);
        }
        if (!started) System.exit(1);
    }

    /** Whether the command line asks for the usage (-help, in any case). */
    static boolean asksForHelp(String[] args) {
        for (String arg : args) {
            if (arg.equalsIgnoreCase("-help")) return true;
        }
        return false;
    }

    private static void printCommands() {
        System.out.println("Commands, one a line on standard input:");
        System.out.println();
        for (String command : COMMANDS) System.out.println(command);
        System.out.println();
        System.out.println("Function keys of the simulated network (fkey N):");
        System.out.println();
        for (String key : FUNCTION_KEYS) System.out.println("  " + key);
        System.out.flush();
    }

    /** Reads and runs the commands until "quit", the end of the input or the
     *  device's shutdown. */
    private static void commands(ConsoleDevice device) throws Exception {
        final EmulatorBrowser browser = new EmulatorBrowser();
        final BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        String line;
        while (device.state() != 3 && (line = in.readLine()) != null) {
            line = line.trim();
            if (line.equals("quit") || line.equals("exit")) return;
            try {
                run(device, browser, line);
            } catch (RuntimeException e) {
                System.err.println("Command failed: " + line + ": " + e.getMessage());
            }
        }
    }

    private static void run(ConsoleDevice device, EmulatorBrowser browser, String line) {
        final int space = line.indexOf(' ');
        final String command = space < 0 ? line : line.substring(0, space);
        final String argument = space < 0 ? "" : line.substring(space + 1).trim();
        switch (command) {
            case "":
                return;
            case "open":
                if (argument.isEmpty()) {
                    System.err.println("open needs a URL or a file path");
                    return;
                }
                browser.browserLoad(argument, 0);
                return;
            case "key": {
                final Integer key = keyId(argument);
                if (key == null) return;
                device.deviceSetKeyState(key, true);
                device.deviceSetKeyState(key, false);
                return;
            }
            case "fkey": {
                final Integer key = functionKey(argument);
                if (key == null) return;
                if (device.pressFunctionKey(key) != 0) System.err.println("Function key " + key + " was not pressed");
                return;
            }
            default:
                System.out.println(USAGE);
        }
    }

    /** The function key's number, or null (and a message) when the text is
     *  not one. */
    private static Integer functionKey(String text) {
        final int key;
        try {
            key = Integer.parseInt(text);
        } catch (NumberFormatException e) {
            System.err.println("Not a function key number: " + text);
            return null;
        }
        if (key < 0 || key >= FUNCTION_KEY_COUNT) {
            System.err.println("Function keys are 0 to " + (FUNCTION_KEY_COUNT - 1) + ": " + text);
            return null;
        }
        return key;
    }

    /** The key id, or null (and a message) when the text is not one. */
    private static Integer keyId(String text) {
        final int key;
        try {
            key = Integer.parseInt(text);
        } catch (NumberFormatException e) {
            System.err.println("Not a key number: " + text);
            return null;
        }
        if (key < 0 || key > 255) {
            System.err.println("Key numbers are 0 to 255: " + text);
            return null;
        }
        return key;
    }
}
