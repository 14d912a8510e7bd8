#!/usr/bin/env python3
"""The comparison for bench_extract: Python's standard re with the parse
pattern on the same page bytes. Like the tool it cuts the body at its first
zero byte, reads it as GBK (undecodable bytes become U+FFFD, as the tool's
code page does), ignores case, runs multi-line, and prints group 1 of every
match in GBK with CR LF after each.

    python_extract.py PAGE
"""
import os
import re
import sys

PATTERN_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)),
                              '..', 'app', 'listing',
                              'playlist_pattern.h')


def playlist_pattern():
    """The pattern as the tool defines it, read out of its one definition."""
    with open(PATTERN_HEADER, encoding='ascii') as header:
        found = re.search(r'R"pattern\((.*?)\)pattern"', header.read())
    if found is None:
        sys.exit('python_extract.py: no pattern in ' + PATTERN_HEADER)
    return found.group(1)


def main():
    with open(sys.argv[1], 'rb') as page_file:
        body = page_file.read()
    body = body.split(b'\0', 1)[0]
    page = body.decode('gbk', errors='replace')
    expression = re.compile(playlist_pattern(), re.IGNORECASE | re.MULTILINE)
    out = bytearray()
    for match in expression.finditer(page):
        out += match.group(1).encode('gbk', errors='replace') + b'\r\n'
    sys.stdout.buffer.write(out)


if __name__ == '__main__':
    main()
