package com.velto.vrx.cli;

import com.velto.vrx.emulator.ConsoleDevice;
import com.velto.vrx.emulator.EmulatorBrowser;

import java.io.BufferedReader;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;

/** The command-line front end: boots the emulator without its window, prints
 *  the device states and takes commands from standard input until "quit" or
 *  the end of the input. */
public final class BCLI {
    private BCLI() {}

    public static void main(String[] args) throws Exception {
        final ConsoleDevice device = new ConsoleDevice();
        device.registerDeviceListener();
        device.registerDeviceLogListener();
        device.deviceInitialize();
        device.devicePowerOn();
        // A refused start (its reason is on standard error) ends in state 3.
        if (!device.awaitState(2, 30000) || device.state() != 2) {
            System.err.println("The device did not start");
            device.deviceShutdown();
            System.exit(1);
        }
        final EmulatorBrowser browser = new EmulatorBrowser();
        final BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
        String line;
        while ((line = in.readLine()) != null) {
            line = line.trim();
            if (line.equals("quit") || line.equals("exit")) break;
            if (line.startsWith("open ")) {
                browser.browserLoad(line.substring(5).trim(), 0);
            } else if (line.startsWith("key ")) {
                final int key = Integer.parseInt(line.substring(4).trim());
                device.deviceSetKeyState(key, true);
                device.deviceSetKeyState(key, false);
            } else if (!line.isEmpty()) {
                System.out.println("Commands: open URL, key ID, quit");
            }
        }
        device.deviceShutdown();
        device.awaitState(3, 5000);
    }
}
