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
     * The commands, most important first: the lowest priority number, then
     * the one added first.
     */
    Command[] commandsInOrder() {
        Command[] out;
        synchronized (commands) {
            out = new Command[commands.size()];
            commands.copyInto(out);
        }
        // A stable insertion sort: few commands.
        for (int i = 1; i < out.length; i++) {
            Command c = out[i];
            int j = i - 1;
            while (j >= 0 && out[j].getPriority() > c.getPriority()) {
                out[j + 1] = out[j];
                j--;
            }
            out[j + 1] = c;
        }
        return out;
    }

    /**
     * The command on a soft key (SoftLabel.LEFT or RIGHT), or null: the most
     * important command takes the left soft key, the next one the right.
     * With more commands than soft keys the right one shows "Options"
     * instead (hasOptions) and has no command.
     */
    Command softKeyCommand(int index) {
        Command[] all = commandsInOrder();
        if (index == SoftLabel.LEFT) {
            return all.length > 0 ? all[0] : null;
        }
        if (index == SoftLabel.RIGHT) {
            return all.length == 2 ? all[1] : null;
        }
        return null;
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
     * most important first.
     */
    Command[] optionCommands() {
        Command[] all = commandsInOrder();
        if (all.length <= 1) {
            return new Command[0];
        }
        Command[] out = new Command[all.length - 1];
        System.arraycopy(all, 1, out, 0, out.length);
        return out;
    }

    /** The label of a soft key (SoftLabel.LEFT or RIGHT); "" for none. */
    String softKeyLabel(int index) {
        if (index == SoftLabel.RIGHT && hasOptions()) {
            return OptionsScreen.OPTIONS_LABEL;
        }
        Command c = softKeyCommand(index);
        return c == null ? "" : c.getLabel();
    }

    /**
     * A soft key was pressed: fires its command or opens the options;
     * false when the key has neither (the key then goes to keyEvent).
     */
    boolean softKeyPressed(int index) {
        Display d = display;
        if (index == SoftLabel.RIGHT && hasOptions()) {
            if (d != null) {
                d.openOptions(this);
            }
            return true;
        }
        Command c = softKeyCommand(index);
        if (c == null) {
            return false;
        }
        CommandListener l = listener;
        if (l != null) {
            l.commandAction(c, this);
        }
        return true;
    }

    /** Whether the soft key has something to do (a command or the options). */
    boolean softKeyTaken(int index) {
        return (index == SoftLabel.RIGHT && hasOptions()) || softKeyCommand(index) != null;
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

    /** Whether servicePaint has something to paint. */
    boolean paintPending() {
        return false;
    }

    /** The zone changed size: the next paint covers it all. */
    void sizeChanged() {
    }
}
