// Linked lists, a stack, a queue and a binary search tree of our own.
public class LinkedStructures {
    static class Node {
        final int value;
        Node next;

        Node(int value, Node next) {
            this.value = value;
            this.next = next;
        }
    }

    static class Tree {
        int key;
        Tree left, right;

        Tree(int key) {
            this.key = key;
        }

        void insert(int k) {
            if (k < key) {
                if (left == null) {
                    left = new Tree(k);
                } else {
                    left.insert(k);
                }
            } else if (k > key) {
                if (right == null) {
                    right = new Tree(k);
                } else {
                    right.insert(k);
                }
            }
        }

        void inOrder(StringBuffer out) {
            if (left != null) {
                left.inOrder(out);
            }
            out.append(key).append(' ');
            if (right != null) {
                right.inOrder(out);
            }
        }

        int height() {
            int l = left == null ? 0 : left.height();
            int r = right == null ? 0 : right.height();
            return 1 + (l > r ? l : r);
        }
    }

    static class Queue {
        private Object[] items = new Object[2];
        private int head, tail, size;

        void add(Object o) {
            if (size == items.length) {
                Object[] larger = new Object[items.length * 2];
                for (int i = 0; i < size; i++) {
                    larger[i] = items[(head + i) % items.length];
                }
                items = larger;
                head = 0;
                tail = size;
            }
            items[tail] = o;
            tail = (tail + 1) % items.length;
            size++;
        }

        Object remove() {
            Object o = items[head];
            items[head] = null;
            head = (head + 1) % items.length;
            size--;
            return o;
        }
    }

    static Node reverse(Node n) {
        Node prev = null;
        while (n != null) {
            Node next = n.next;
            n.next = prev;
            prev = n;
            n = next;
        }
        return prev;
    }

    public static void main(String[] args) {
        Node list = null;
        for (int i = 0; i < 10; i++) {
            list = new Node(i * i, list);
        }
        list = reverse(list);
        StringBuffer out = new StringBuffer();
        for (Node n = list; n != null; n = n.next) {
            out.append(n.value).append(' ');
        }
        System.out.println(out);
        Tree t = new Tree(50);
        int seed = 7;
        for (int i = 0; i < 40; i++) {
            seed = (seed * 37 + 11) % 101;
            t.insert(seed);
        }
        out.setLength(0);
        t.inOrder(out);
        System.out.println(out + "height " + t.height());
        Queue q = new Queue();
        for (int i = 0; i < 5; i++) {
            q.add("item" + i);
        }
        System.out.print(q.remove() + " " + q.remove() + " ");
        for (int i = 5; i < 12; i++) {
            q.add(Integer.valueOf(i));
        }
        out.setLength(0);
        while (q.size > 0) {
            out.append(q.remove()).append(',');
        }
        System.out.println(out);
    }
}
