package javax.microedition.lcdui;

/**
 * The list of a displayable's commands when they are more than its soft
 * keys show: the right soft key then shows "Options" and opens this screen
 * (Display does, through open), which lists the commands that have no soft
 * key. Select fires the highlighted one on its displayable; the right soft
 * key goes back. Either way the displayable is shown again first.
 */
final class OptionsScreen extends Screen {
    /** The right soft key's label when a displayable has more commands than soft keys. */
    static final String OPTIONS_LABEL = "Options";

    private final Displayable owner;

    private OptionsScreen(Displayable owner) {
        this.owner = owner;
    }

    /** Shows the options of the displayable on its display (from the event thread). */
    static void open(Display display, Displayable owner) {
    }
}
