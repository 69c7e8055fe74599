package com.velto.vrx.emulator;

/** Loads the emulator library once: from the path in the system property
 *  "r740.library" when it is set, else by name from java.library.path. */
final class EmulatorLibrary {
    private static boolean loaded;

    private EmulatorLibrary() {}

    static synchronized void load() {
        if (loaded) return;
        String path = System.getProperty("r740.library");
        if (path != null && !path.isEmpty()) {
            System.load(path);
        } else {
            System.loadLibrary("R740_em");
        }
        loaded = true;
    }
}
