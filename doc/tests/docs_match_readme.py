#!/usr/bin/env python3
"""Checks that the built user guide and release notes carry the README's
status table: every area with what it does today and what it does not do
yet, cell for cell (the HTML read back as text, the README's `code` marks
left out); and that the user guide carries the README's tables of
Dorvcon's commands, of the function keys and of the phone's keys with
their PC keys, cell for cell as well.

    docs_match_readme.py README.md USER_GUIDE.htm RELEASE_NOTES.htm
"""
import html.parser
import re
import sys


def readme_rows(path):
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    start = lines.index("## Status")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("| ") or line.startswith("| area |"):
            continue
        cells = [norm(c.replace("`", "")) for c in line.strip().strip("|").split(" | ")]
        rows.append(tuple(cells))
    return rows


# The README's tables the user guide carries, by their heading rows, in the
# guide's order.
GUIDE_TABLES = [("command", "what it does"), ("key", "what a press does"), ("host key id", "phone key", "PC key")]


def readme_table(path, heads):
    """The README's table headed `heads`, the heading row first; None when
    the README has no such table."""
    with open(path, encoding="utf-8") as f:
        lines = f.read().splitlines()
    def cells(line):
        return tuple(norm(c.replace("`", "")) for c in line.strip().strip("|").split(" | "))
    for i, line in enumerate(lines):
        if line.startswith("| ") and cells(line) == heads:
            rows = [heads]
            for row in lines[i + 1:]:
                if not row.startswith("|"):
                    break
                if set(row.strip()) <= set("|-: "):
                    continue
                rows.append(cells(row))
            return rows
    return None


def norm(text):
    return re.sub(r"\s+", " ", text).strip()


class Tables(html.parser.HTMLParser):
    """The tables of class "status": each a list of rows of cell texts,
    the heading row first."""

    def __init__(self, kind="status"):
        super().__init__(convert_charrefs=True)
        self.kind = kind
        self.tables, self.table, self.row, self.cell = [], None, None, None

    def handle_starttag(self, tag, attrs):
        if tag == "table" and ("class", self.kind) in attrs:
            self.table = []
        elif self.table is not None and tag == "tr":
            self.row = []
        elif self.row is not None and tag in ("td", "th"):
            self.cell = []

    def handle_endtag(self, tag):
        if self.table is None:
            return
        if tag in ("td", "th") and self.cell is not None:
            self.row.append(norm("".join(self.cell)))
            self.cell = None
        elif tag == "tr" and self.row is not None:
            self.table.append(tuple(self.row))
            self.row = None
        elif tag == "table":
            self.tables.append(self.table)
            self.table = None

    def handle_data(self, data):
        if self.cell is not None:
            self.cell.append(data)


def tables_of(path, kind="status"):
    parser = Tables(kind)
    with open(path, encoding="utf-8") as f:
        parser.feed(f.read())
    return parser.tables


def main(argv):
    readme, guide, notes = argv[1:4]
    rows = readme_rows(readme)
    failures = []
    if len(rows) < 5:
        failures.append("the README's status table has %d rows" % len(rows))
    want_guide = [[("area", "today", "not yet")] + rows]
    want_notes = [[("area", "today")] + [(a, t) for a, t, _ in rows],
                  [("area", "not yet")] + [(a, n) for a, _, n in rows if n]]
    want_readme = []
    for heads in GUIDE_TABLES:
        table = readme_table(readme, heads)
        if not table or len(table) < 2:
            failures.append("the README has no table headed '%s'" % " | ".join(heads))
        else:
            want_readme.append(table)
    for path, want, kind in ((guide, want_guide, "status"), (notes, want_notes, "status"),
                             (guide, want_readme, "readme")):
        got = tables_of(path, kind)
        if got != want:
            failures.append("%s: its %s tables differ from the README's" % (path, kind))
            for g, w in zip(got, want):
                for a, b in zip(g, w):
                    if a != b:
                        x, y = " | ".join(a), " | ".join(b)
                        at = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
                        failures.append("  document: ...%s\n  README:   ...%s" % (x[max(0, at - 40):at + 80],
                                                                             y[max(0, at - 40):at + 80]))
                        break
            if len(got) != len(want):
                failures.append("  %d %s tables, %d expected" % (len(got), kind, len(want)))
    for f in failures:
        print(f)
    print("docs match the README" if not failures else "FAILED")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
