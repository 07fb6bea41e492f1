#!/usr/bin/env python3
"""Groups the sources of one test program into batches that compile as one object each.

Usage: test_unity_batches.py --ctags CTAGS --batch N SOURCE...

Prints the test headers the sources include, joined by ':' after a '#', then one line per
batch: its sources joined by ':', in the order given.
The sources of one batch become one translation unit, so what one file declares at namespace
scope (its helpers in an anonymous namespace, its static functions, its using-declarations
and using-directives, and those of the test headers it includes) is seen by the files after
it. Two files therefore share a batch only when no name declared at namespace scope in one
is declared at namespace scope in the other as something else (a helper of one could
otherwise become the better overload of the other's call, silently; the same header or the
same using-declaration in both declares the same thing) and when both hold the same
using-directives (one's `using namespace` could otherwise bring a better overload into the
other's lookup). The names come from Universal Ctags; when it fails, the tool fails and the
build compiles each source on its own.
"""
import argparse
import json
import os
import re
import subprocess
import sys

# The kinds whose names a file declares: classes, macros, enumerators, functions, enums,
# prototypes, structs, typedefs, unions, variables, extern declarations, names imported by
# using-declarations, namespace aliases and using-directives.
KINDS = 'cdefgpstuvxNAU'
# GoogleTest's test macros, which Ctags reads as function definitions.
TEST_MACROS = {
    'TEST', 'TEST_F', 'TEST_P', 'TYPED_TEST', 'TYPED_TEST_P', 'TYPED_TEST_SUITE',
    'TYPED_TEST_SUITE_P', 'REGISTER_TYPED_TEST_SUITE_P', 'INSTANTIATE_TEST_SUITE_P',
    'INSTANTIATE_TYPED_TEST_SUITE_P', 'GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST',
    'MOCK_METHOD',
}


def test_headers(source, tests_dir, seen=None):
    """The headers below tests/ that a source includes, directly or through each other."""
    seen = set() if seen is None else seen
    try:
        text = open(source, encoding='utf-8', errors='replace').read()
    except OSError:
        return seen
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
        for folder in (os.path.dirname(source), tests_dir):
            path = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(path):
                if path.startswith(tests_dir + os.sep) and path not in seen:
                    seen.add(path)
                    test_headers(path, tests_dir, seen)
                break
    return seen


def file_names(ctags, sources, tests_dir):
    """Per source: {name it declares at namespace scope: what the name is} and its
    using-directives. What a name is: the same using-declaration (or namespace alias) in
    two files declares the same entity, anything else is the file's own."""
    headers = {s: test_headers(s, tests_dir) for s in sources}
    files = sorted(set(sources).union(*headers.values()))
    out = subprocess.run(
        [ctags, '--output-format=json', '--languages=C++', '--map-C++=+.cpp',
         '--map-C++=+.h', f'--kinds-C++={KINDS}', '--fields=+KsZ', '--extras=-q', '-o', '-'
         ] + files, check=True, capture_output=True, text=True).stdout
    tags = [json.loads(line) for line in out.splitlines()]
    tags = [t for t in tags if t.get('_type') == 'tag' and t.get('path') in files]
    names = {f: {} for f in files}
    usings = {f: set() for f in files}

    def scope_of(tag):
        # The anonymous namespace has a name of Ctags' own in each file.
        return re.sub(r'__anon[0-9a-f]+', '__anon', tag.get('scope', ''))

    # Enums at namespace scope, whose enumerators are names of that namespace when unscoped
    # (every one of them counts: the cautious reading).
    enums = {(t['path'], f'{t["scope"]}::{t["name"]}' if t.get('scope') else t['name'])
             for t in tags
             if t.get('kind') == 'enum' and t.get('scopeKind') in (None, 'namespace')}
    for tag in tags:
        kind = tag.get('kind')
        path = tag['path']
        name = tag['name']
        if kind == 'using':
            if tag.get('scopeKind') in (None, 'namespace'):
                usings[path].add(name)
            continue
        if kind == 'enumerator':
            if (path, tag.get('scope', '')) not in enums:
                continue
        elif tag.get('scopeKind') not in (None, 'namespace'):
            continue
        if name in TEST_MACROS or name.startswith('__anon'):
            continue
        what = path
        if kind in ('name', 'alias'):
            text = re.sub(r'\s+', ' ', tag.get('pattern', '').strip('/^$'))
            what = f'{scope_of(tag)}: {text.strip()}'
        names[path].setdefault(name, set()).add(what)
    # A source declares what the test headers it includes declare (the same header in two
    # sources declares the same things) and holds their using-directives.
    for src in sources:
        for header in sorted(headers[src]):
            for name, what in names[header].items():
                names[src].setdefault(name, set()).update(what)
            usings[src] |= usings[header]
    return ({s: names[s] for s in sources}, {s: usings[s] for s in sources},
            sorted(set().union(*headers.values())))


def clash(declared, names):
    """Whether a file's names meet names of a batch as something else."""
    return any(declared.get(name, what) != what for name, what in names.items())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--ctags', required=True)
    parser.add_argument('--batch', type=int, required=True)
    parser.add_argument('sources', nargs='+')
    args = parser.parse_args()
    tests_dir = os.path.dirname(os.path.dirname(os.path.abspath(__file__))) + '/tests'
    sources = [os.path.abspath(s) for s in args.sources]
    names, usings, headers = file_names(args.ctags, sources, tests_dir)
    batches = []  # [sources, {declared name: what it is}, using-directives]
    for src in sources:
        for batch in batches:
            if (len(batch[0]) < args.batch and not clash(batch[1], names[src])
                    and batch[2] == usings[src]):
                batch[0].append(src)
                batch[1].update(names[src])
                break
        else:
            batches.append([[src], dict(names[src]), set(usings[src])])
    print('#' + ':'.join(headers))
    for batch in batches:
        print(':'.join(batch[0]))


if __name__ == '__main__':
    sys.exit(main())
