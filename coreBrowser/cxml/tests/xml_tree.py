#!/usr/bin/env python3
"""Prints the walk of an XML document as Python's xml.etree reads it, in the
form of the markup tests' DOM walk: one line per element ("E name"),
attribute ("A name=value", sorted by name) and text ("T text"), pre-order,
with backslash escapes for line ends, tabs and backslashes.

Options:
  --references-as-written  "&" is read as itself, so that character and
                           entity references stay as written
  --no-blank-text          text of white space only is left out
  --no-line-end-after-tag  one line end (CR, LF or both) is dropped from the
                           text right after a start tag, also after an
                           element written as <x/>
"""
import sys
import xml.etree.ElementTree as ET


def escape(text):
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r").replace("\t", "\\t")


def main():
    args = sys.argv[1:]
    path = args[-1]
    as_written = "--references-as-written" in args
    no_blank = "--no-blank-text" in args
    no_line_end = "--no-line-end-after-tag" in args
    with open(path, "rb") as f:
        data = f.read().decode("utf-8")
    if as_written:
        data = data.replace("&", "&amp;")
    root = ET.fromstring(data)
    out = []

    def text(t, after_start_tag):
        if not t:
            return
        if no_line_end and after_start_tag:
            if t.startswith("\r"):
                t = t[1:]
            if t.startswith("\n"):
                t = t[1:]
        if no_blank and t.strip(" \t\r\n\f\u200b") == "":
            return
        if t:
            out.append("T " + escape(t))

    def walk(e):
        out.append("E " + e.tag)
        for name in sorted(e.attrib):
            out.append("A " + name + "=" + escape(e.attrib[name]))
        text(e.text, True)
        for child in e:
            walk(child)
            empty = len(child) == 0 and not child.text
            text(child.tail, empty)

    walk(root)
    sys.stdout.write("\n".join(out) + "\n")


main()
