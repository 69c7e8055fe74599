// multianewarray and arrays of arrays: full and partial dimensions.
public class MultiArrays {
    public static void main(String[] args) {
        int[][] grid = new int[3][4];
        for (int i = 0; i < grid.length; i++) {
            for (int j = 0; j < grid[i].length; j++) {
                grid[i][j] = i * 10 + j;
            }
        }
        System.out.println(grid.length + " " + grid[2].length + " " + grid[2][3] + " " + grid[1][0]);
        long[][][] cube = new long[2][3][4];
        cube[1][2][3] = Long.MAX_VALUE;
        System.out.println(cube[1][2].length + " " + cube[1][2][3] + " " + cube[0][0][0]);
        String[][] partial = new String[2][];
        System.out.println(partial[0] == null);
        partial[1] = new String[] {"a", "b"};
        System.out.println(partial[1][1] + partial[1].length);
        int[][][] lower = new int[2][2][];
        System.out.println(lower[1][1] == null);
        char[][] jagged = {{'a'}, {'b', 'c'}, {}};
        for (int i = 0; i < jagged.length; i++) {
            System.out.println(jagged[i].length + " " + new String(jagged[i]));
        }
        Object[] asObjects = grid;
        System.out.println(asObjects[0] instanceof int[]);
        boolean[][] flags = new boolean[2][0];
        byte[][] bytes = new byte[0][5];
        System.out.println(flags[1].length + " " + bytes.length);
        int[][] triangle = new int[5][];
        for (int i = 0; i < triangle.length; i++) {
            triangle[i] = new int[i + 1];
            triangle[i][0] = 1;
            triangle[i][i] = 1;
            for (int j = 1; j < i; j++) {
                triangle[i][j] = triangle[i - 1][j - 1] + triangle[i - 1][j];
            }
        }
        StringBuffer row = new StringBuffer();
        for (int j = 0; j < triangle[4].length; j++) {
            row.append(triangle[4][j]).append(' ');
        }
        System.out.println(row);
        System.out.println(grid.getClass().getName() + " " + cube.getClass().getName() + " "
                + partial.getClass().getName());
    }
}
