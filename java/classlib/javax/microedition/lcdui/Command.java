package javax.microedition.lcdui;

/**
 * An action the user can choose on a displayable: its label, its kind and
 * its priority (a lower number is more important).
 */
public class Command {
    public static final int SCREEN = 1;
    public static final int BACK = 2;
    public static final int CANCEL = 3;
    public static final int OK = 4;
    public static final int HELP = 5;
    public static final int STOP = 6;
    public static final int EXIT = 7;

    private final String label;
    private final int commandType;
    private final int priority;

    public Command(String label, int commandType, int priority) {
        if (label == null) {
            throw new NullPointerException();
        }
        if (commandType < SCREEN || commandType > EXIT) {
            throw new IllegalArgumentException();
        }
        this.label = label;
        this.commandType = commandType;
        this.priority = priority;
    }

    /** A command of the library's own, of a type beyond MIDP's (not checked). */
    Command(String label, int commandType, int priority, boolean library) {
        if (label == null) {
            throw new NullPointerException();
        }
        this.label = label;
        this.commandType = commandType;
        this.priority = priority;
    }

    public String getLabel() {
        return label;
    }

    public int getCommandType() {
        return commandType;
    }

    public int getPriority() {
        return priority;
    }
}
