#!/usr/bin/env python3
"""The comparison for bench_extract: Python's standard re with the parse
pattern on the same page bytes. Like the tool it cuts the body at its first
zero byte, reads it as GBK (undecodable bytes become U+FFFD, as the tool's
code page does), ignores case, runs multi-line, and prints group 1 of every
match in GBK with CR LF after each.

    python_extract.py PAGE
"""
import re
import sys

PATTERN = r'value="(.*?)"\s+name[\s\S]*?column3 nowrap">\s+(.*?)\s+</div>'


def main():
    with open(sys.argv[1], 'rb') as page_file:
        body = page_file.read()
    body = body.split(b'\0', 1)[0]
    page = body.decode('gbk', errors='replace')
    expression = re.compile(PATTERN, re.IGNORECASE | re.MULTILINE)
    out = bytearray()
    for match in expression.finditer(page):
        out += match.group(1).encode('gbk', errors='replace') + b'\r\n'
    sys.stdout.buffer.write(out)


if __name__ == '__main__':
    main()
