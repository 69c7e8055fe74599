package javax.microedition.lcdui;

/**
 * The list of a displayable's commands when they are more than its soft
 * keys show: the right soft key then shows "Options" and opens this screen
 * (Display does, through open), which lists the commands that have no soft
 * key, one a row. Up and down move the highlight; select or the left soft
 * key ("Select") fires the highlighted one on its displayable, the right
 * soft key ("Back") goes back. Either way the displayable is shown again
 * first.
 */
final class OptionsScreen extends Screen {
    /** The right soft key's label when a displayable has more commands than soft keys. */
    static final String OPTIONS_LABEL = "Options";
    static final String SELECT_LABEL = "Select";
    static final String BACK_LABEL = "Back";

    private final Displayable owner;
    private final Command[] commands;
    private int highlighted;

    private OptionsScreen(Displayable owner) {
        this.owner = owner;
        this.commands = owner.optionCommands();
        title = owner.title;
    }

    /** Shows the options of the displayable on its display (from the event thread). */
    static void open(Display display, Displayable owner) {
        OptionsScreen s = new OptionsScreen(owner);
        if (s.commands.length == 0) {
            return;
        }
        display.setCurrent(s);
    }

    /** The highlighted command (for the tests' eyes: its index in the rows). */
    int highlightedIndex() {
        return highlighted;
    }

    // ---- Soft keys ----

    int layoutZone() {
        // The zone of the displayable it stands for, so the screen does not jump.
        return owner.layoutZone();
    }

    String softKeyLabel(int index) {
        return index == SoftLabel.LEFT ? SELECT_LABEL : index == SoftLabel.RIGHT ? BACK_LABEL : "";
    }

    boolean softKeyTaken(int index) {
        return index == SoftLabel.LEFT || index == SoftLabel.RIGHT;
    }

    boolean softKeyPressed(int index) {
        if (index == SoftLabel.LEFT) {
            choose();
            return true;
        }
        if (index == SoftLabel.RIGHT) {
            back();
            return true;
        }
        return false;
    }

    private void back() {
        Display d = display;
        if (d != null) {
            d.setCurrent(owner);
        }
    }

    private void choose() {
        Display d = display;
        if (d == null || highlighted < 0 || highlighted >= commands.length) {
            return;
        }
        Command c = commands[highlighted];
        d.setCurrent(owner);
        CommandListener l = owner.getCommandListener();
        if (l != null) {
            l.commandAction(c, owner);
        }
    }

    // ---- Content ----

    int contentHeight(int width) {
        return commands.length * ScreenStyle.rowHeight();
    }

    boolean contentKey(int kind, int keyCode) {
        if (kind == Display.KEY_RELEASE) {
            return false;
        }
        int row = ScreenStyle.rowHeight();
        if (keyCode == ScreenStyle.KEY_UP || keyCode == ScreenStyle.KEY_DOWN) {
            int n = commands.length;
            highlighted = (highlighted + (keyCode == ScreenStyle.KEY_DOWN ? 1 : n - 1)) % n;
            scrollToShow(highlighted * row, row);
            repaintContent();
            return true;
        }
        if (keyCode == ScreenStyle.KEY_SELECT) {
            if (kind == Display.KEY_PRESS) {
                choose();
            }
            return true;
        }
        return false;
    }

    void paintContent(Graphics g, int width, int height) {
        int row = ScreenStyle.rowHeight();
        int m = ScreenStyle.margin();
        Font f = ScreenStyle.contentFont();
        g.setFont(f);
        for (int i = 0; i < commands.length; i++) {
            int y = i * row;
            if (i == highlighted) {
                g.setColor(ScreenStyle.highlight());
                g.fillRect(0, y, width, row);
            }
            g.setColor(ScreenStyle.foreground());
            g.drawString(ScreenStyle.cut(commands[i].getLabel(), f, width - 2 * m), m,
                    y + (row - f.getHeight()) / 2, Graphics.TOP | Graphics.LEFT);
        }
    }
}
