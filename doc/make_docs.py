#!/usr/bin/env python3
"""Writes the user guide and the release notes into the run folder with
their feature lists made from the README's status table, so that the
documents say what the README says.

    make_docs.py README.md SOURCE.htm OUTPUT.htm

In SOURCE, a line that holds only one of these comments is replaced:

    <!-- status: today -->    a table of every area and what it does today
    <!-- status: not yet -->  a table of the areas that have something not
                              done yet, and what
    <!-- status: both -->     a table of every area with both columns
    <!-- readme: HEAD | HEAD -->
                              the README's table whose heading row has these
                              cells (Dorvcon's commands, the function keys,
                              the phone's keys), whole

Cells keep the README's text; `code` becomes <code>code</code>.
"""
import html
import re
import sys


def status_rows(readme_text):
    """The rows of the README's status table: (area, today, not yet)."""
    lines = readme_text.splitlines()
    try:
        start = lines.index("## Status")
    except ValueError:
        raise SystemExit("the README has no '## Status' section")
    rows = []
    for line in lines[start + 1:]:
        if line.startswith("## "):
            break
        if not line.startswith("|") or set(line.strip()) <= set("|-: "):
            continue
        cells = [c.strip() for c in line.strip().strip("|").split(" | ")]
        if len(cells) != 3:
            raise SystemExit("a status row without three cells: " + line[:60])
        if cells[0] == "area":
            continue
        rows.append(tuple(cells))
    if not rows:
        raise SystemExit("the README's status table has no rows")
    return rows


def cells_of(line):
    return [c.strip() for c in line.strip().strip("|").split(" | ")]


def readme_table(readme_text, heads):
    """The rows of the README's table whose heading row is `heads`, the
    heading row first."""
    lines = readme_text.splitlines()
    starts = [i for i, line in enumerate(lines) if line.startswith("|") and cells_of(line) == heads]
    if len(starts) != 1:
        raise SystemExit("the README has %d tables headed '%s'" % (len(starts), " | ".join(heads)))
    rows = [tuple(heads)]
    for line in lines[starts[0] + 1:]:
        if not line.startswith("|"):
            break
        if set(line.strip()) <= set("|-: "):
            continue
        cells = cells_of(line)
        if len(cells) != len(heads):
            raise SystemExit("a row of the table '%s' without %d cells: %s" % (" | ".join(heads), len(heads),
                                                                             line[:60]))
        rows.append(tuple(cells))
    if len(rows) < 2:
        raise SystemExit("the README's table '%s' has no rows" % " | ".join(heads))
    return rows


def cell_html(text):
    parts = text.split("`")
    if len(parts) % 2 == 0:
        raise SystemExit("an unpaired ` in: " + text[:60])
    out = []
    for i, part in enumerate(parts):
        escaped = html.escape(part, quote=False)
        out.append("<code>%s</code>" % escaped if i % 2 else escaped)
    return "".join(out)


def table(rows, heads, columns):
    out = ['<table class="status">', "<tr>" + "".join("<th>%s</th>" % h for h in heads) + "</tr>"]
    for row in rows:
        out.append("<tr>" + "".join("<td>%s</td>" % cell_html(row[c]) for c in columns) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


def readme_block(readme_text, heads):
    rows = readme_table(readme_text, heads)
    out = ['<table class="readme">', "<tr>" + "".join("<th>%s</th>" % cell_html(h) for h in rows[0]) + "</tr>"]
    for row in rows[1:]:
        out.append("<tr>" + "".join("<td>%s</td>" % cell_html(c) for c in row) + "</tr>")
    out.append("</table>")
    return "\n".join(out)


def render(source_text, rows, readme_text=""):
    blocks = {
        "today": table(rows, ("area", "today"), (0, 1)),
        "not yet": table([r for r in rows if r[2]], ("area", "not yet"), (0, 2)),
        "both": table(rows, ("area", "today", "not yet"), (0, 1, 2)),
    }
    marker = re.compile(r"^\s*<!-- status: (today|not yet|both) -->\s*$")
    readme_marker = re.compile(r"^\s*<!-- readme: (.+?) -->\s*$")
    out, found = [], 0
    for line in source_text.splitlines():
        m = marker.match(line)
        r = readme_marker.match(line)
        if m:
            out.append(blocks[m.group(1)])
            found += 1
        elif r:
            out.append(readme_block(readme_text, [h.strip() for h in r.group(1).split(" | ")]))
        else:
            out.append(line)
    if not found:
        raise SystemExit("no status marker in the document")
    return "\n".join(out) + "\n"


def main(argv):
    if len(argv) != 4:
        raise SystemExit("usage: make_docs.py README.md SOURCE.htm OUTPUT.htm")
    with open(argv[1], encoding="utf-8") as f:
        readme = f.read()
    rows = status_rows(readme)
    with open(argv[2], encoding="utf-8") as f:
        source = f.read()
    text = render(source, rows, readme)
    with open(argv[3] + ".tmp", "w", encoding="utf-8") as f:
        f.write(text)
    import os
    os.replace(argv[3] + ".tmp", argv[3])


if __name__ == "__main__":
    main(sys.argv)
