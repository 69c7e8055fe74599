import java.io.ByteArrayOutputStream;
import java.io.PrintStream;

// PrintStream's print and println of every type, into a byte array and to
// the console.
public class PrintStreams {
    public static void main(String[] args) {
        ByteArrayOutputStream bytes = new ByteArrayOutputStream();
        PrintStream p = new PrintStream(bytes);
        p.print(true);
        p.print('c');
        p.print(-12);
        p.print(1234567890123L);
        p.print(new char[] {'x', 'y'});
        p.print("str");
        p.print((String) null);
        p.print((Object) null);
        p.print(new StringBuffer("sb"));
        p.println();
        p.println(false);
        p.println('d');
        p.println(Integer.MIN_VALUE);
        p.println(Long.MIN_VALUE);
        p.println(new char[] {'z'});
        p.println("line");
        p.println(new Integer(5));
        p.write(65);
        p.write(new byte[] {66, 67, 68}, 1, 2);
        p.flush();
        System.out.println(p.checkError() + " " + bytes.size());
        System.out.print(bytes.toString());
        p.close();
        p.println("after close");
        System.out.println(p.checkError());
        System.out.println(new char[] {'o', 'k'});
        System.out.print(3L);
        System.out.print(' ');
        System.out.println((Object) "done");
    }
}
