package java.lang;

/**
 * The VM is broken or has run out of a resource it needs.
 */
public class VirtualMachineError extends Error {
    public VirtualMachineError() {
    }

    public VirtualMachineError(String message) {
        super(message);
    }
}
