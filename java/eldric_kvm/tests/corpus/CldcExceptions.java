import java.io.EOFException;
import java.io.IOException;
import java.io.InterruptedIOException;
import java.io.UTFDataFormatException;
import java.io.UnsupportedEncodingException;
import java.util.EmptyStackException;
import java.util.NoSuchElementException;

// The exceptions of CLDC: their classes' places in the hierarchy, their
// messages and texts.
public class CldcExceptions {
    static void show(Throwable t) {
        System.out.println(t.getClass().getName() + " | " + t.getMessage() + " | " + t + " | "
                + (t instanceof IOException) + " " + (t instanceof RuntimeException) + " " + (t instanceof Error));
    }

    public static void main(String[] args) {
        Throwable[] all = {
            new EOFException(), new EOFException("eof"), new UTFDataFormatException("utf"), new UnsupportedEncodingException("enc"),
            new InterruptedIOException("io"), new IOException(), new EmptyStackException(), new NoSuchElementException("nse"),
            new ArithmeticException("a"), new ArrayIndexOutOfBoundsException(5), new ArrayIndexOutOfBoundsException("x"),
            new StringIndexOutOfBoundsException(7), new StringIndexOutOfBoundsException("s"), new ArrayStoreException("as"),
            new ClassCastException("cc"), new ClassNotFoundException("cnf"), new IllegalAccessException("ia"),
            new IllegalArgumentException("iae"), new IllegalMonitorStateException("ims"), new IllegalThreadStateException("its"),
            new IndexOutOfBoundsException("ioob"), new InstantiationException("ie"), new InterruptedException("int"),
            new NegativeArraySizeException("nas"), new NullPointerException("npe"), new NumberFormatException("nf"),
            new SecurityException("se"), new RuntimeException("re"), new Exception("e"), new Error("err"),
            new OutOfMemoryError("oom"), new Throwable("t"), new Throwable()
        };
        for (int i = 0; i < all.length; i++) {
            show(all[i]);
        }
        InterruptedIOException io = new InterruptedIOException();
        io.bytesTransferred = 12;
        System.out.println(io.bytesTransferred + " " + (new NumberFormatException() instanceof IllegalArgumentException) + " "
                + (new StringIndexOutOfBoundsException() instanceof IndexOutOfBoundsException) + " "
                + (new OutOfMemoryError() instanceof VirtualMachineError));
    }
}
