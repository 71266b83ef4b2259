#!/usr/bin/env python3
"""Fails when code that Qt calls back (a connection, a single-shot timer, a queued call) is
not wrapped in guarded(...): an exception must never cross a Qt frame.

Usage: check_guarded_slots.py SOURCE_FOLDER...   (every .cpp and .h below each folder)
"""
import pathlib
import re
import sys

CALLBACK = re.compile(r'(?<![A-Za-z_])(?:connect|QTimer::singleShot|QMetaObject::invokeMethod)\(')


def unguarded(text):
    """Line numbers of callback registrations whose statement holds no guarded(."""
    for match in CALLBACK.finditer(text):
        line_start = text.rfind('\n', 0, match.start()) + 1
        if text[line_start:match.start()].lstrip().startswith('//'):
            continue
        end = text.find(';', match.end())
        # guarded( must come before the first ";" of a lambda body, so it wraps the callable.
        if 'guarded(' not in text[match.end():end if end >= 0 else len(text)]:
            yield text.count('\n', 0, match.start()) + 1


def main(folders):
    faults = []
    for folder in folders:
        for path in sorted(pathlib.Path(folder).rglob('*')):
            if path.suffix in ('.cpp', '.h'):
                text = path.read_text(encoding='utf-8')
                faults += [f'{path}:{line}: callback not inside guarded(...)' for line in unguarded(text)]
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
