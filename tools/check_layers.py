#!/usr/bin/env python3
"""Checks the include and link directions of the tree, as two READMEs
write them down:

- libtyx/README.md lists the folders of libtyx, lowest first: each
  folder includes only itself and the folders below it, save the
  exceptions listed there.
- README.md lists the libraries and programs under "## Libraries", in
  link order: each includes only its own headers, `libtyx/tyx.h` and the
  public headers it includes, and the public headers (not *_internal.h)
  of the libraries its row links; its CMakeLists.txt links exactly
  those, all listed above it; its module files in lib/tyx/0.1 are on its
  row and each opens its own library, once, before its first defmodule.
  Every library or program on disk (a CMakeLists.txt calling
  tyx_library or tyx_program) and every module file has a row.

usage: check_layers.py [SOURCE_DIR]   (default: the tree of this file)
Prints each fault and exits 1 when there is one."""
import os
import re
import sys

root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..'))
bad = []
include = re.compile(r'^\s*#\s*include\s+["<]([^">]+)[">]', re.M)
SOURCES = ('.h', '.c', '.cpp')


def read (path):
    with open(path, errors='replace') as f:
        return f.read()


# --- libtyx: the layers -------------------------------------------------

libtyx = os.path.join(root, 'libtyx')
readme = read(os.path.join(libtyx, 'README.md'))
# The layer table: rows "| `name/` | what it holds | ...", lowest first.
order = re.findall(r'^\| `([a-z_]+)/` \|', readme, re.M)
rank = {name: i for i, name in enumerate(order)}
exceptions = readme.split('## Exceptions', 1)[1] if '## Exceptions' in readme else ''
shared = set()       # headers any folder may include
seeing = set()       # files that may include any folder
for line in exceptions.splitlines():
    paths = re.findall(r'`([a-z_/]+\.(?:h|cpp))`', line)
    if line.startswith('- Any folder may include'):
        shared.update(paths)
    elif 'may include every folder' in line:
        seeing.update(paths)

layer_include = re.compile(r'^\s*#\s*include\s+["<]libtyx/([a-z_]+)/([A-Za-z0-9_.]+)[">]', re.M)
for folder in sorted(os.listdir(libtyx)):
    path = os.path.join(libtyx, folder)
    if not os.path.isdir(path):
        continue
    if folder not in rank:
        bad.append(f'libtyx/{folder}/: a folder that libtyx/README.md does not list')
        continue
    for name in sorted(os.listdir(path)):
        if not name.endswith(SOURCES):
            continue
        here = f'{folder}/{name}'
        if here in seeing:
            continue
        for m in layer_include.finditer(read(os.path.join(path, name))):
            there, header = m.group(1), f'{m.group(1)}/{m.group(2)}'
            if header in shared:
                continue
            if there not in rank:
                bad.append(f'libtyx/{here}: includes libtyx/{header}, of an unlisted folder')
            elif rank[there] > rank[folder]:
                bad.append(f'libtyx/{here}: includes libtyx/{header}, a higher layer')

# --- the libraries and programs ------------------------------------------

# Rows "| `folder/` | `library` ... | `link`, ... | `module`, ... |".
text = read(os.path.join(root, 'README.md'))
section = re.search(r'^## Libraries\n(.*?)(?=^## |\Z)', text, re.M | re.S)
rows = []            # (folder, library, links, modules), in link order
if not section:
    bad.append('README.md: no "## Libraries" section with the table of libraries')
else:
    for line in section.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip('|').split('|')]
        if len(cells) != 4 or not cells[0].startswith('`'):
            continue
        ticks = [re.findall(r'`([^`]+)`', c) for c in cells]
        if len(ticks[0]) != 1 or len(ticks[1]) != 1:
            bad.append(f'README.md: a row of the table of libraries that does not read: {line}')
            continue
        rows.append((ticks[0][0].rstrip('/'), ticks[1][0], ticks[2], ticks[3]))
by_folder = {r[0]: r for r in rows}
by_library = {r[1]: r for r in rows}
position = {r[1]: i for i, r in enumerate(rows)}


def library_name (target):
    """The file name of a target: tyx_http is libtyx_http; a program's
    name is its own."""
    return target if target in by_library else 'lib' + target


def owner (path):
    """The row whose folder holds a path of the tree (the deepest one)."""
    parts = path.split('/')[:-1]
    while parts:
        folder = '/'.join(parts)
        if folder in by_folder:
            return by_folder[folder]
        parts.pop()
    return None


# The libtyx headers every library may include: tyx.h and what it includes.
public_libtyx = {'libtyx/tyx.h'}
public_libtyx.update(m.group(1) for m in include.finditer(read(os.path.join(libtyx, 'tyx.h')))
                     if m.group(1).startswith('libtyx/'))

# Libraries and programs on disk: folders whose CMakeLists.txt calls
# tyx_library or tyx_program. Build trees and hidden folders are skipped.
call = re.compile(r'^\s*(tyx_library|tyx_program)\s*\(([^)]*)\)', re.M)
on_disk = {}
for dirpath, dirnames, filenames in os.walk(root):
    dirnames[:] = sorted(d for d in dirnames if not d.startswith('.')
                         and not os.path.exists(os.path.join(dirpath, d, 'CMakeCache.txt')))
    if 'CMakeLists.txt' not in filenames:
        continue
    folder = os.path.relpath(dirpath, root)
    calls = call.findall(read(os.path.join(dirpath, 'CMakeLists.txt')))
    if calls:
        on_disk[folder] = calls

for folder, calls in sorted(on_disk.items()):
    if folder not in by_folder:
        names = ', '.join(library_name(c[1].split()[0]) for c in calls)
        bad.append(f'{folder}/: {names} has no row in the table of libraries of README.md ("## Libraries")')

for i, (folder, library, links, modules) in enumerate(rows):
    if folder not in on_disk:
        bad.append(f'README.md: the row of {library} names {folder}/, which builds no library or program')
        continue
    for link in links:
        if link not in position:
            bad.append(f'README.md: {library} links {link}, which has no row')
        elif position[link] >= i:
            bad.append(f'README.md: {library} links {link}, which is not listed above it')
    # What its CMakeLists.txt builds and links.
    calls = on_disk[folder]
    if len(calls) != 1:
        bad.append(f'{folder}/CMakeLists.txt: {len(calls)} tyx_library or tyx_program calls, one expected')
    for kind, args in calls:
        words = args.split()
        name = library_name(words[0])
        if name != library:
            bad.append(f'{folder}/CMakeLists.txt: builds {name}, its row says {library}')
        linked, key = [], None
        for w in words[1:]:
            if w in ('SOURCES', 'LINKS', 'PUBLIC_LINKS'):
                key = w
            elif key == 'LINKS':
                linked.append(library_name(w))
        for link in linked:
            if link not in links:
                bad.append(f'{folder}/CMakeLists.txt: {library} links {link}, not on its row')
        for link in links:
            if link not in linked:
                bad.append(f'{folder}/CMakeLists.txt: {library} does not link {link}, which its row lists')
    # A link made beside the one call.
    cmake = read(os.path.join(root, folder, 'CMakeLists.txt'))
    for m in re.finditer(r'target_link_libraries\s*\(([^)]*)\)', cmake):
        for w in m.group(1).split()[1:]:
            name = library_name(re.sub(r'_debug$', '', w))
            if name in by_library and name not in links:
                bad.append(f'{folder}/CMakeLists.txt: {library} links {name}, not on its row')
    # Its includes: its sources, not those of a library in a subfolder.
    allowed = set(links)
    for dirpath, dirnames, filenames in os.walk(os.path.join(root, folder)):
        rel = os.path.relpath(dirpath, root)
        dirnames[:] = sorted(d for d in dirnames if f'{rel}/{d}' not in by_folder
                             and not d.startswith('.'))
        if folder == 'libtyx':
            continue            # the layers above hold libtyx
        for name in sorted(filenames):
            if not name.endswith(SOURCES):
                continue
            here = f'{rel}/{name}'
            for m in include.finditer(read(os.path.join(dirpath, name))):
                header = m.group(1)
                beside = os.path.normpath(os.path.join(rel, header))
                path = beside if os.path.exists(os.path.join(root, beside)) else os.path.normpath(header)
                if path.startswith('libtyx/'):
                    if path not in public_libtyx:
                        bad.append(f'{here}: includes {path}, not a public header of libtyx (libtyx/tyx.h)')
                    continue
                row = owner(path)
                if row is None:
                    if os.path.exists(os.path.join(root, path)):
                        bad.append(f'{here}: includes {path}, of no library')
                    continue        # a header of the system
                if row[0] == folder:
                    continue
                if row[1] not in allowed:
                    bad.append(f'{here}: includes {path}, of {row[1]}, which {library} does not link')
                elif path.endswith('_internal.h'):
                    bad.append(f'{here}: includes {path}, internal to {row[1]}')

# --- the module files ---------------------------------------------------

modules_dir = os.path.join(root, 'lib', 'tyx', '0.1')
module_row = {}
for folder, library, links, modules in rows:
    for module in modules:
        if module in module_row:
            bad.append(f'README.md: module file {module} is on the rows of {module_row[module]} and {library}')
        module_row[module] = library
        if not os.path.isfile(os.path.join(modules_dir, module)):
            bad.append(f'README.md: module file {module} of {library} is not in lib/tyx/0.1')
dlopen = re.compile(r'^\s*dlopen\("([^"]*)"\)', re.M)
for dirpath, dirnames, filenames in os.walk(modules_dir):
    dirnames.sort()
    for name in sorted(filenames):
        module = os.path.relpath(os.path.join(dirpath, name), modules_dir)
        if module not in module_row:
            bad.append(f'lib/tyx/0.1/{module}: a module file on no row of the table of libraries of README.md')
            continue
        source = read(os.path.join(dirpath, name))
        opens = list(dlopen.finditer(source))
        if len(opens) > 1:
            bad.append(f'lib/tyx/0.1/{module}: opens a library {len(opens)} times, once expected')
        for m in opens:
            target = os.path.basename(m.group(1))
            if target != module_row[module] + '.so':
                bad.append(f'lib/tyx/0.1/{module}: opens {target}, its row is {module_row[module]}')
            first = re.search(r'^\s*defmodule\b', source, re.M)
            if first and first.start() < m.start():
                bad.append(f'lib/tyx/0.1/{module}: opens its library after a defmodule, not at the top')

for line in bad:
    print(line)
if bad:
    print(f'{len(bad)} fault(s); the layers are listed in libtyx/README.md, '
          'the libraries in README.md ("## Libraries")')
    sys.exit(1)
