package java.lang;

/**
 * The virtual machine met a state it cannot go on from.
 */
public class InternalError extends VirtualMachineError {
    public InternalError() {
    }

    public InternalError(String message) {
        super(message);
    }
}
