#!/usr/bin/env python3
"""The table of the script language's statements, query forms and functions, and whether
each runs, generated from the grammar (src/script/parser.y) and the function table.

A rule's symbols are written as the script writes them: a token with a quoted alias is that
keyword, a word named in the grammar (WORD[coord]) is that word ("_or_" joins words that
may stand there), and other symbols are slots (<layer>, <expr>, <selection>, $var). A form
whose action calls NotBuilt parses but stops at run time with a message naming it.

  script_command_table.py ROOT           prints the table (Markdown)
  script_command_table.py ROOT --output FILE
                                         writes it (the build writes
                                         <build>/docs/script-commands.md)
  script_command_table.py ROOT --coverage checks that every form of the grammar's sections,
                                         every function of queries.cpp and every form of
                                         the language's own list of computed values and
                                         commands used as values
                                         (tests/fixtures/script/value_forms.tsv) is
                                         written in at least one script of
                                         tests/fixtures/script; the golden scripts run,
                                         so a form the grammar lacks fails them
"""
import re
import sys
from pathlib import Path

# The nonterminals whose alternatives are statements or value forms, with their heading.
SECTIONS = [
    ("select_stmt", "Select statements"),
    ("selection_value", "Assignments of selections and surfaces"),
    ("set_stmt", "Set statements"),
    ("display_stmt", "Display and colour commands"),
    ("surface_stmt", "Surface statements"),
    ("query", "Queries and computed values"),
    ("sel_primary", "Selection primaries"),
]
SLOTS = {
    "VARIABLE": "$var",
    "STRING": '"text"',
    "INTEGER": "<int>",
    "FLOAT": "<float>",
    "COLOR": "<colour name>",
    "IDENT": "<NAME>",
    "AND": "and",
    "OR": "or",
    "GET": "get",
    "QUERY": "selcount_or_groupcount_or_cavitycount_or_layername_or_rotamercount",
    "LAYERCOUNT": "layercount",
    "SUBSTRING": "substring",
    "ROTAMERPROB": "rotamerprob",
    "ASK": "ask",
}


def strip_actions(text):
    """The rule text with its {...} actions replaced by a marker that keeps NotBuilt."""
    out, depth, action = [], 0, []
    for ch in text:
        if ch == "{":
            depth += 1
            if depth == 1:
                action = []
                continue
        elif ch == "}":
            depth -= 1
            if depth == 0:
                out.append(" @NOTBUILT " if "NotBuilt(" in "".join(action) else " ")
                continue
        if depth:
            action.append(ch)
        else:
            out.append(ch)
    return "".join(out)


def rules(grammar):
    body = grammar.split("%%")[1]
    body = re.sub(r"/\*.*?\*/", " ", body, flags=re.S)
    body = strip_actions(body)
    found = {}
    for m in re.finditer(r"^([a-z_]+)\s*\n?\s*:(.*?)^\s*;", body, flags=re.S | re.M):
        found[m.group(1)] = [alt.split() for alt in m.group(2).split("|")]
    return found


def render(symbols, aliases):
    words, status = [], "runs"
    for sym in symbols:
        if sym == "@NOTBUILT":
            status = "not built yet"
            continue
        if sym.startswith("%"):
            break
        m = re.fullmatch(r"([A-Za-z_]+)(?:\[([A-Za-z_]+)\])?", sym)
        if not m:
            words.append(sym.strip("'"))
            continue
        name, label = m.groups()
        if label == "flag":
            words.append("<selected|visible|ca_trace|water|hbond|hydrogen>")
        elif label and name in ("WORD", "CMDWORD", "IDENT"):
            words.append("|".join(label.lower() if label != "Bfactor" else label for label in label.split("_or_")))
        elif name in aliases:
            words.append(aliases[name])
        elif name in SLOTS:
            words.append(SLOTS[name].replace("_or_", "|"))
        elif name == "WORD":
            words.append("<word>")
        elif name in ("sel_here",):
            continue
        else:
            words.append("<%s>" % name)
    return " ".join(words), status


def functions(root):
    names = []
    for name in ("functions.cpp", "queries.cpp"):
        text = (root / "src" / "script" / name).read_text()
        names += re.findall(r'RESIDUE_FUNCTION\("([A-Za-z_0-9]+)"\)', text)
        names += re.findall(r'\{"([A-Za-z_0-9]+)", (\d+), (\d+),', text)
    out = []
    for n in names:
        if isinstance(n, tuple):
            name, lo, hi = n
            args = lo if lo == hi else "%s to %s" % (lo, hi)
            out.append(("%s(...)" % name, "%s arguments" % args))
        else:
            out.append(("%s (layer, group) / %s ($sel)" % (n, n), "residue reference"))
    return out


def split_top(text):
    """The comma-separated elements of text, commas inside brackets or quotes kept."""
    out, depth, quote, cur = [], 0, False, []
    for ch in text:
        if quote:
            cur.append(ch)
            if ch == '"' and (len(cur) < 2 or cur[-2] != "\\"):
                quote = False
            continue
        if ch == '"':
            quote = True
        elif ch in "{([":
            depth += 1
        elif ch in "})]":
            depth -= 1
        elif ch == "," and depth == 0:
            out.append("".join(cur).strip())
            cur = []
            continue
        cur.append(ch)
    if "".join(cur).strip():
        out.append("".join(cur).strip())
    return out


def entry_at(text, start):
    """The text of the brace-enclosed entry that starts at text[start] == '{'."""
    depth, quote = 0, False
    for i in range(start, len(text)):
        ch = text[i]
        if quote:
            if ch == '"' and text[i - 1] != "\\":
                quote = False
        elif ch == '"':
            quote = True
        elif ch == "{":
            depth += 1
        elif ch == "}":
            depth -= 1
            if depth == 0:
                return text[start + 1:i]
    return text[start + 1:]


def pattern_list(element, lists):
    """The patterns an entry's element names: a brace list of strings or of names of
    listed patterns (NAME[k]), or the name of a list."""
    element = element.strip()
    if element.startswith("{"):
        out = []
        for item in split_top(element[1:-1]):
            m = re.fullmatch(r"([A-Za-z_0-9]+)\[(\d+)\]", item)
            if m and m.group(1) in lists:
                out.append(lists[m.group(1)][int(m.group(2))])
            else:
                out += re.findall(r'"([^"]*)"', item)
        return out
    return lists.get(element, [])


def commands(root):
    """The command-table entries: word, the patterns of its statement and those of its
    value (the command written where a value is taken)."""
    out = []
    for path in sorted((root / "src").rglob("*.cpp")):
        text = path.read_text()
        if "ScriptCommand" not in text and path.name != "commands.cpp":
            continue
        lists = {}
        for name, body in re.findall(
                r"std::vector<const char \*> (\w+) = \{(.*?)\};", text, flags=re.S):
            lists[name] = re.findall(r'"([^"]*)"', body)
        for m in re.finditer(r'\{"([a-z0-9_]+)",', text):
            elements = split_top(entry_at(text, m.start()))
            if len(elements) < 2:
                continue
            statement = pattern_list(elements[1], lists)
            value = pattern_list(elements[4], lists) if len(elements) > 4 else []
            if not statement and not value:
                continue
            word = m.group(1)
            forms = [word + (" " + p if p else "") for p in statement]
            values = [word + (" " + p if p else "") for p in value]
            # A word registered in two files (a statement and a value) is one entry.
            same = [e for e in out if e[0] == word]
            if same:
                same[0][1].extend(f for f in forms if f not in same[0][1])
                same[0][2].extend(f for f in values if f not in same[0][2])
            else:
                out.append((word, forms, values))
    return out


def table(root):
    grammar = (root / "src" / "script" / "parser.y").read_text()
    aliases = dict(re.findall(r'([A-Z_]+) "([^"]+)"', "\n".join(
        l for l in grammar.splitlines() if l.startswith("%token"))))
    found = rules(grammar)
    lines = ["# Script statements and functions", "",
             "Generated by tools/script_command_table.py from src/script/parser.y, the "
             "command table and the function table at each build. A form that does not run parses and stops "
             "at run time with a message naming it.", ""]
    for nonterminal, heading in SECTIONS:
        lines += ["## " + heading, "", "| form | status |", "|---|---|"]
        for alt in found.get(nonterminal, []):
            form, status = render(alt, aliases)
            if form == "<sel_list>":
                form = "res|name|chain|seq \"text\", ... / num|pos <int> [to <int>], ..."
            if form == "<word>" and nonterminal == "sel_primary":
                form = "all|none|water|helix|strand|not_in_rama_core|not_in_rama_allowed|het|aa|nt"
            if form.startswith("set <bad_set_start>"):
                form, status = "set $var|<int>|<float>|\"text\"|=|;", "stops: Badly formed SET expression"
            lines.append("| `%s` | %s |" % (form, status))
        lines.append("")
    lines += ["## Commands of the command table", "",
              "A value form is written where a value is taken: the right side of an "
              "assignment, in parentheses in any expression, as the last item of a command "
              "(`print rms of 1 and 0 using \"CA\";`) or as the left side of a comparison.", "",
              "| command | statement forms | value forms | status |", "|---|---|---|---|"]
    for word, forms, values in commands(root):
        lines.append("| `%s` | %s | %s | runs |" % (
            word, "; ".join("`%s`" % f for f in forms) or "-",
            "; ".join("`%s`" % f for f in values) or "-"))
    lines.append("")
    lines += ["## Functions", "", "| function | arguments | status |", "|---|---|---|"]
    for name, args in functions(root):
        lines.append("| `%s` | %s | runs |" % (name, args))
    return "\n".join(lines) + "\n"


def grammar_forms(root):
    """(section, form) of every alternative of the sections."""
    grammar = (root / "src" / "script" / "parser.y").read_text()
    aliases = dict(re.findall(r'([A-Z_]+) "([^"]+)"', "\n".join(
        l for l in grammar.splitlines() if l.startswith("%token"))))
    found = rules(grammar)
    for nonterminal, _ in SECTIONS:
        for alt in found.get(nonterminal, []):
            form, _status = render(alt, aliases)
            if "<bad_set_start>" in form:
                continue
            if form == "<sel_list>":
                form = "res|name|chain|seq|num|pos"
            if form == "<word>":
                form = "all|none|water|helix|strand|not_in_rama_core|not_in_rama_allowed|het|aa|nt"
            yield nonterminal, form


def coverage(root):
    """The forms and functions that no script of tests/fixtures/script writes."""
    lines = []
    for path in sorted((root / "tests" / "fixtures" / "script").glob("*.txt")):
        lines += [l.strip() for l in path.read_text(errors="replace").splitlines()]
    missing = []
    for _section, form in grammar_forms(root):
        words = [w for w in form.split() if re.fullmatch(r"[A-Za-z_|]+", w)]
        # Each word that may stand at a place must be written there at least once.
        for i, w in enumerate(words):
            for alt in w.split("|"):
                parts = [re.escape(alt) if j == i else "(?:%s)" % "|".join(map(re.escape, x.split("|")))
                         for j, x in enumerate(words)]
                pattern = re.compile(r"\b" + r"\b.*?\b".join(parts) + r"\b", re.I)
                if not any(pattern.search(l) for l in lines):
                    missing.append("%s  (%s)" % (form, alt))
    text = (root / "src" / "script" / "queries.cpp").read_text()
    names = re.findall(r'RESIDUE_FUNCTION\("([A-Za-z_0-9]+)"\)', text)
    names += [n for n, _a, _b in re.findall(r'\{"([A-Za-z_0-9]+)", (\d+), (\d+),', text)]
    for n in names:
        pattern = re.compile(r"\b%s\s*\(" % re.escape(n))
        if not any(pattern.search(l) for l in lines):
            missing.append(n + "(...)")
    written = {" ".join(l.split()) for l in lines}
    for form, statement in listed_forms(root):
        if " ".join(statement.split()) not in written:
            missing.append("%s  (listed: %s)" % (form, statement))
    return sorted(set(missing))


def listed_forms(root):
    """(form, statement) of each row of the list of value forms."""
    path = root / "tests" / "fixtures" / "script" / "value_forms.tsv"
    rows = []
    for line in path.read_text().splitlines():
        if not line.strip() or line.startswith("#"):
            continue
        form, _tab, statement = line.partition("\t")
        rows.append((form.strip(), statement.strip()))
    if not rows:
        raise SystemExit("%s lists no form" % path)
    return rows


def main():
    root = Path(sys.argv[1])
    if "--coverage" in sys.argv:
        missing = coverage(root)
        for m in missing:
            sys.stderr.write("no golden script writes: %s\n" % m)
        return 1 if missing else 0
    text = table(root)
    if not any(True for _ in grammar_forms(root)):
        sys.stderr.write("no statement forms found in src/script/parser.y\n")
        return 1
    if "--output" in sys.argv:
        out = Path(sys.argv[sys.argv.index("--output") + 1])
        out.parent.mkdir(parents=True, exist_ok=True)
        out.write_text(text)
        return 0
    sys.stdout.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
