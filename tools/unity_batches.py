#!/usr/bin/env python3
"""Groups the sources of one library or test program into batches that compile as one
object each.

Usage: unity_batches.py --ctags CTAGS --batch N --root DIR SOURCE...

DIR is the folder whose headers the sources include by their path below it (tests/ for a
test program, src/ for a module library). Prints the headers below DIR that the sources
include, joined by ':' after a '#', then one line per batch: its sources joined by ':', in
the order given.

The sources of one batch become one translation unit, so what one file declares at
namespace scope (its helpers in an anonymous namespace, its static functions, its
using-declarations and using-directives, and what the headers it includes declare) is seen
by the files after it. Two files therefore share a batch only when no name declared at
namespace scope in one (or in a header below DIR it includes) is declared at namespace scope
in the other as something else (a helper of one could otherwise become the better overload
of the other's call, silently), and when both hold the same using-directives (one's `using
namespace` could otherwise bring a better overload into the other's lookup). The same header,
or the same using-declaration, in two files declares the same thing; so does a source's
definition of what a header it includes declares in the same scope (a module's source
defining the functions of its header). A source that defines a macro itself compiles on its
own: the macro would reach the files after it in the batch, where an `#ifdef` could change
what they compile without any error. The names come from Universal Ctags; when it fails,
the tool fails and the build compiles each source on its own.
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


def included_headers(source, root, seen=None):
    """The headers below root that a source includes, directly or through each other."""
    seen = set() if seen is None else seen
    try:
        text = open(source, encoding='utf-8', errors='replace').read()
    except OSError:
        return seen
    for name in re.findall(r'^\s*#\s*include\s*"([^"]+)"', text, re.M):
        for folder in (os.path.dirname(source), root):
            path = os.path.normpath(os.path.join(folder, name))
            if os.path.isfile(path):
                if path.startswith(root + os.sep) and path not in seen:
                    seen.add(path)
                    included_headers(path, root, seen)
                break
    return seen


def scope_of(tag):
    # The anonymous namespace has a name of Ctags' own in each file.
    return re.sub(r'__anon[0-9a-f]+', '__anon', tag.get('scope', ''))


def file_names(ctags, sources, root):
    """Per source: {name it declares at namespace scope: what the name is}, its
    using-directives and whether it defines a macro; and the headers the sources include.
    What a name is: the same using-declaration (or namespace alias) in two files declares
    the same entity, as does a header both include; anything else is the file's own."""
    headers = {s: included_headers(s, root) for s in sources}
    files = sorted(set(sources).union(*headers.values()))
    out = subprocess.run(
        [ctags, '--output-format=json', '--languages=C++', '--map-C++=+.cpp',
         '--map-C++=+.h', f'--kinds-C++={KINDS}', '--fields=+KsZ', '--extras=-q', '-o', '-'
         ] + files, check=True, capture_output=True, text=True).stdout
    tags = [json.loads(line) for line in out.splitlines()]
    tags = [t for t in tags if t.get('_type') == 'tag' and t.get('path') in files]
    # (name, scope, what) of each file's declarations at namespace scope.
    decls = {f: [] for f in files}
    usings = {f: set() for f in files}
    macros = {f: False for f in files}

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
        if kind == 'macro':
            macros[path] = True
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
        decls[path].append((name, scope_of(tag), what))
    # A source declares what the headers it includes declare (the same header in two sources
    # declares the same things) and holds their using-directives; what it declares in a scope
    # where one of those headers declares the same name is that header's.
    names = {}
    for src in sources:
        own = {}
        from_headers = {}
        for header in sorted(headers[src]):
            for name, scope, what in decls[header]:
                from_headers.setdefault((name, scope), set()).add(what)
                own.setdefault(name, set()).add(what)
            usings[src] |= usings[header]
        for name, scope, what in decls[src]:
            if what == src and (name, scope) in from_headers:
                continue
            own.setdefault(name, set()).add(what)
        names[src] = own
    return (names, {s: usings[s] for s in sources}, {s: macros[s] for s in sources},
            sorted(set().union(*headers.values())))


def clash(declared, names):
    """Whether a file's names meet names of a batch as something else."""
    return any(declared.get(name, what) != what for name, what in names.items())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--ctags', required=True)
    parser.add_argument('--batch', type=int, required=True)
    parser.add_argument('--root', required=True)
    parser.add_argument('sources', nargs='+')
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    sources = [os.path.abspath(s) for s in args.sources]
    names, usings, macros, headers = file_names(args.ctags, sources, root)
    batches = []  # [sources, {declared name: what it is}, using-directives]
    for src in sources:
        for batch in batches:
            if macros[src] or macros[batch[0][0]]:
                continue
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
