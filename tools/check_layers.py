#!/usr/bin/env python3
"""Checks that each folder of libtyx includes only itself and the folders
below it. The order of the folders and the allowed exceptions are read
from libtyx/README.md, so the rule is written down in one place.

usage: check_layers.py [LIBTYX_DIR]   (default: libtyx beside tools/)
Prints each upward include and exits 1 when there is one."""
import os
import re
import sys

root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), '..', 'libtyx')
readme = open(os.path.join(root, 'README.md')).read()

# The layer table: rows "| `name/` | what it holds |", lowest first.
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

include = re.compile(r'^\s*#\s*include\s+"libtyx/([a-z_]+)/([A-Za-z0-9_.]+)"', re.M)
bad = []
for folder in os.listdir(root):
    path = os.path.join(root, folder)
    if not os.path.isdir(path):
        continue
    if folder not in rank:
        bad.append(f'libtyx/{folder}/: a folder that libtyx/README.md does not list')
        continue
    for name in sorted(os.listdir(path)):
        if not name.endswith(('.h', '.cpp')):
            continue
        here = f'{folder}/{name}'
        if here in seeing:
            continue
        text = open(os.path.join(path, name), errors='replace').read()
        for m in include.finditer(text):
            there, header = m.group(1), f'{m.group(1)}/{m.group(2)}'
            if header in shared:
                continue
            if there not in rank:
                bad.append(f'libtyx/{here}: includes libtyx/{header}, of an unlisted folder')
            elif rank[there] > rank[folder]:
                bad.append(f'libtyx/{here}: includes libtyx/{header}, a higher layer')
for line in bad:
    print(line)
if bad:
    print(f'{len(bad)} upward include(s); the layers are listed in libtyx/README.md')
    sys.exit(1)
