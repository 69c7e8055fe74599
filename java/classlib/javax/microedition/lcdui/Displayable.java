package javax.microedition.lcdui;

import java.util.Vector;

/**
 * Something that can be placed on the display: it holds its commands and
 * the listener that receives them. The display library decides where it
 * lies on the screen (with or without the title and the soft key labels).
 */
public abstract class Displayable {
    private final Vector commands = new Vector();
    private CommandListener listener;
    /** The status zone text of screens; null for none. */
    String title;
    /** The display that shows it now, or null. */
    Display display;

    Displayable() {
    }

    public void addCommand(Command cmd) {
        if (cmd == null) {
            throw new NullPointerException();
        }
        synchronized (commands) {
            if (commands.contains(cmd)) {
                return;
            }
            commands.addElement(cmd);
        }
        commandsChanged();
    }

    public void removeCommand(Command cmd) {
        boolean removed;
        synchronized (commands) {
            removed = commands.removeElement(cmd);
        }
        if (removed) {
            commandsChanged();
        }
    }

    public void setCommandListener(CommandListener l) {
        listener = l;
    }

    /** True while it is the current displayable of a display in the foreground. */
    public boolean isShown() {
        Display d = display;
        return d != null && d.isShowing(this);
    }

    // ---- For the display library ----

    CommandListener getCommandListener() {
        return listener;
    }

    /**
     * The command on a soft key (SoftLabel.LEFT or RIGHT), or null: the most
     * important command (lowest priority number, then the one added first)
     * takes the left soft key, the next one the right.
     */
    Command softKeyCommand(int index) {
        synchronized (commands) {
            Command first = null;
            Command second = null;
            for (int i = 0; i < commands.size(); i++) {
                Command c = (Command) commands.elementAt(i);
                if (first == null || c.getPriority() < first.getPriority()) {
                    second = first;
                    first = c;
                } else if (second == null || c.getPriority() < second.getPriority()) {
                    second = c;
                }
            }
            return index == SoftLabel.LEFT ? first : index == SoftLabel.RIGHT ? second : null;
        }
    }

    /**
     * Whether it has more commands than soft keys: then the left soft key
     * shows the most important command and the right one "Options", which
     * opens the options screen with the others (optionCommands).
     */
    boolean hasOptions() {
        return commandCount() > SoftLabel.COUNT;
    }

    /**
     * The commands the options screen lists: all but the left soft key's,
     * most important first (lowest priority number, then the one added
     * first).
     */
    Command[] optionCommands() {
        return new Command[0];
    }

    int commandCount() {
        synchronized (commands) {
            return commands.size();
        }
    }

    /**
     * The zone of the Java area it needs: with a status text the one
     * between the status strip and the soft key labels, with commands only
     * the one above the labels, with neither the whole screen.
     */
    int layoutZone() {
        if (title != null) {
            return Display.ZONE_WITH_TITLE;
        }
        return commandCount() > 0 ? Display.ZONE_WITH_COMMANDS : Display.ZONE_FULL;
    }

    void commandsChanged() {
        Display d = display;
        if (d != null) {
            d.layoutChanged(this);
        }
    }

    /** Sets the status zone text (screens); null for none. */
    void setTitleText(String text) {
        title = text;
        Display d = display;
        if (d != null) {
            d.layoutChanged(this);
        }
    }

    /** It stopped being the display's current displayable. */
    void detached() {
    }

    /** It became the shown displayable. */
    void showNotifyInternal() {
    }

    /** It stopped being the shown displayable. */
    void hideNotifyInternal() {
    }

    /** Key events the display did not take for a command (1 press, 2 repeat, 3 release). */
    void keyEvent(int kind, int keyCode) {
    }

    /** Paints what repaints asked for (the display's library event). */
    void servicePaint() {
    }

    /** The zone changed size: the next paint covers it all. */
    void sizeChanged() {
    }
}
