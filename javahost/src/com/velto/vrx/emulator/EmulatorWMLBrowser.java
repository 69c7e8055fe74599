package com.velto.vrx.emulator;

/** The WML browser's context, and its context listener. */
public class EmulatorWMLBrowser {
    static {
        EmulatorLibrary.load();
    }

    public native void browserNewContext();
    public native void browserSetContextVar(String name, String value);
    public native void browserRefresh();

    public native void registerWMLContextListener();
    public native void unregisterWMLContextListener();

    // WML context listener
    public void contextVariableChanged(String name, String value) {}
    public void contextVariablesCleared() {}
}
