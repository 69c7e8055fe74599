import java.util.EmptyStackException;
import java.util.Stack;

// Stack's pushes, pops, peeks and searches.
public class Stacks {
    public static void main(String[] args) {
        Stack s = new Stack();
        System.out.println(s.empty() + " " + s.search("a"));
        for (int i = 0; i < 5; i++) {
            System.out.print(s.push("e" + i) + " ");
        }
        s.push("e1");
        System.out.println();
        System.out.println(s + " " + s.peek() + " " + s.search("e1") + " " + s.search("e0") + " " + s.search("x"));
        while (!s.empty()) {
            System.out.print(s.pop() + " ");
        }
        System.out.println(s.size());
        try {
            s.pop();
        } catch (EmptyStackException e) {
            System.out.println("pop: EmptyStackException");
        }
        try {
            s.peek();
        } catch (EmptyStackException e) {
            System.out.println("peek: EmptyStackException");
        }
        Stack numbers = new Stack();
        int sum = 0;
        for (int i = 0; i < 1000; i++) {
            numbers.push(Integer.valueOf(i));
            if (i % 3 == 0) {
                sum += ((Integer) numbers.pop()).intValue();
            }
        }
        System.out.println(sum + " " + numbers.size() + " " + numbers.peek() + " " + numbers.elementAt(0));
    }
}
