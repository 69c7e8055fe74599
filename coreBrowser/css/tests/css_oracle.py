"""The rule sets of style sheets as tinycss2 parses them, in the form the
style engine's test compares with: for every sheet file given (or every
.css file of a folder), a line "== NAME", then one line per selector of
every rule set whose selectors all stay inside the engine's grammar, in
source order: its simple selectors in canonical form and its specificity.

The grammar: type, class, id and attribute-equality selectors, the
pseudo-classes link, visited, focus, active and cached, the descendant
combinator only; rule sets at the top level and in @media rules whose
medium list (identifiers and commas) names all, screen or handheld; the
first rule set outside the grammar ends its @media rule."""

import os
import sys

import tinycss2

PSEUDO = {"link", "visited", "focus", "active", "cached"}
MEDIA = ("all", "screen", "handheld")


def is_ws(token):
    return token.type in ("whitespace", "comment")


def literal(token, value):
    return token.type == "literal" and token.value == value


def starts_identifier(name):
    return bool(name) and (name[0].isascii() and (name[0].isalpha() or name[0] == "-"))


def name_chars(text):
    return all(c.isascii() and (c.isalnum() or c in "-_") or 128 <= ord(c) <= 255 for c in text)


def compound(tokens):
    """A compound selector's canonical form and specificity, or None."""
    i, n = 0, len(tokens)
    element = None
    if i < n and tokens[i].type == "ident" and starts_identifier(tokens[i].value):
        element = tokens[i].value
        i += 1
    elif i < n and literal(tokens[i], "*"):
        element = "*"
        i += 1
    if i < n and literal(tokens[i], "|"):
        i += 1
        if i < n and tokens[i].type == "ident" and starts_identifier(tokens[i].value):
            element = tokens[i].value
            i += 1
        elif i < n and literal(tokens[i], "*"):
            element = "*"
            i += 1
        else:
            element = "*"
    parts = [element if element and element != "*" else "*"]
    specificity = 1 if element and element != "*" else 0
    conditions = 0
    while i < n:
        t = tokens[i]
        if t.type == "hash" and name_chars(t.value):
            parts.append("#" + t.value)
            specificity += 100
            i += 1
        elif literal(t, ".") and i + 1 < n and tokens[i + 1].type == "ident" and starts_identifier(tokens[i + 1].value):
            parts.append("." + tokens[i + 1].value)
            specificity += 10
            i += 2
        elif literal(t, ":") and i + 1 < n and tokens[i + 1].type == "ident" and tokens[i + 1].lower_value in PSEUDO:
            parts.append(":" + tokens[i + 1].lower_value)
            specificity += 10
            i += 2
        elif t.type == "[] block":
            inner = t.content
            j = 0
            if not inner or inner[0].type != "ident" or not starts_identifier(inner[0].value):
                return None
            name = inner[0].value
            j = 1
            while j < len(inner) and is_ws(inner[j]):
                j += 1
            if j >= len(inner) or not literal(inner[j], "="):
                return None
            j += 1
            while j < len(inner) and is_ws(inner[j]):
                j += 1
            if j >= len(inner):
                return None
            v = inner[j]
            if v.type == "string":
                value = v.value
            elif v.type == "ident" and name_chars(v.value):
                value = v.value
            elif v.type == "number" and v.is_integer and name_chars(v.representation) and v.representation[0] != "+":
                value = v.representation
            else:
                return None
            j += 1
            while j < len(inner) and is_ws(inner[j]):
                j += 1
            if j != len(inner):
                return None
            parts.append("[%s=%s]" % (name, value))
            specificity += 10
            i += 1
        else:
            return None
        conditions += 1
    if element is None and conditions == 0:
        return None
    return "".join(parts), specificity


def selectors(prelude):
    """The selectors of a rule set's prelude, or None when any is outside."""
    groups, current = [], []
    for token in prelude:
        if literal(token, ","):
            groups.append(current)
            current = []
        else:
            current.append(token)
    groups.append(current)
    out = []
    for group in groups:
        # Compounds are the runs between white space; a combinator or any
        # other token inside a run makes it fail there.
        runs, run = [], []
        for token in group:
            if is_ws(token):
                if run:
                    runs.append(run)
                    run = []
            else:
                run.append(token)
        if run:
            runs.append(run)
        if not runs:
            return None
        forms, total = [], 0
        for run in runs:
            c = compound(run)
            if c is None:
                return None
            forms.append(c[0])
            total += c[1]
        out.append("%s|%d" % (" ".join(forms), total))
    return out


def media_supported(prelude):
    words = [t for t in prelude if not is_ws(t)]
    if not words or len(words) % 2 == 0:
        return False
    for k, t in enumerate(words):
        if k % 2 == 0 and t.type != "ident":
            return False
        if k % 2 == 1 and not literal(t, ","):
            return False
    return any(t.lower_value.startswith(MEDIA) for t in words[::2])


def rules(sheet):
    out = []
    for rule in tinycss2.parse_stylesheet(sheet, skip_comments=True, skip_whitespace=True):
        if rule.type == "qualified-rule":
            s = selectors(rule.prelude)
            if s is not None:
                out.extend(s)
        elif rule.type == "at-rule" and rule.lower_at_keyword == "media" and rule.content is not None:
            if not media_supported(rule.prelude):
                continue
            for inner in tinycss2.parse_rule_list(rule.content, skip_comments=True, skip_whitespace=True):
                s = selectors(inner.prelude) if inner.type == "qualified-rule" else None
                if s is None:
                    break
                out.extend(s)
    return out


def main():
    paths = []
    for argument in sys.argv[1:]:
        if os.path.isdir(argument):
            paths.extend(os.path.join(argument, f) for f in sorted(os.listdir(argument)) if f.endswith(".css"))
        else:
            paths.append(argument)
    for path in paths:
        with open(path, "rb") as f:
            sheet = f.read().decode("utf-8", errors="replace")
        print("== " + os.path.basename(path))
        for line in rules(sheet):
            print(line)


if __name__ == "__main__":
    main()
