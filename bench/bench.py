#!/usr/bin/env python3
"""Runs the benchmark figures and prints one line per figure, "name value
unit", then the ratios against the goals. Started by scripts/bench, which
builds the tools and provides an X server; see README.md.

    bench.py BUILD_DIR WORK_DIR

Every comparison runs both sides in this run, on the same input, taking
turns, several times; the median is reported.
"""
import os
import re
import statistics
import subprocess
import sys
import time

REPEATS = 5
PYTHON_LIMIT = 10.0  # seconds before Python's re counts as "did not finish"
BENCH_DIR = os.path.dirname(os.path.abspath(__file__))
LINES = []
RATIOS = []


def figure(name, value, unit):
    line = f'{name} {value:.3f} {unit}' if isinstance(value, float) else \
        f'{name} {value} {unit}'
    LINES.append(line)
    print(line, flush=True)


class MeasuredPopen(subprocess.Popen):
    """Popen that keeps the child's peak resident size from wait4."""
    peak_kb = 0

    def _try_wait(self, wait_flags):
        try:
            pid, status, usage = os.wait4(self.pid, wait_flags)
        except ChildProcessError:
            return self.pid, 0
        if pid == self.pid:
            self.peak_kb = usage.ru_maxrss
        return pid, status


def run(command, timeout=None, stdin=None, env=None):
    """Runs `command` as a child; returns (seconds, stdout, peak RSS in KB),
    or None when it ran past `timeout`."""
    start = time.perf_counter()
    child = MeasuredPopen(command, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, stdin=stdin, env=env)
    try:
        out, err = child.communicate(timeout=timeout)
    except subprocess.TimeoutExpired:
        child.kill()
        child.communicate()
        return None
    seconds = time.perf_counter() - start
    if child.returncode != 0:
        sys.exit(f'bench: {command[0]} failed ({child.returncode}): '
                 f'{err.decode(errors="replace")[:500]}')
    return seconds, out, child.peak_kb


def median_ms(samples):
    return statistics.median(samples) * 1000.0


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def load_pages(pages_dir):
    pages = []
    with open(os.path.join(pages_dir, 'pages.txt')) as listing:
        for line in listing:
            name, kind, size, values = line.split()
            pages.append({'name': name, 'kind': kind, 'bytes': int(size),
                          'values': int(values),
                          'html': os.path.join(pages_dir, name + '.html'),
                          'expected': read(os.path.join(pages_dir,
                                                        name + '.expected'))})
    return pages


def startup_figure(build, work):
    """The extraction's fixed cost: a whole process on an empty page
    (loading its libraries, starting the engine), median ms."""
    empty = os.path.join(work, 'empty.html')
    open(empty, 'wb').close()
    extract = os.path.join(build, 'bench', 'extract')
    value = median_ms([run([extract, empty], timeout=60)[0]
                       for _ in range(REPEATS * 2)])
    figure('extract_startup', value, 'ms')
    return value


def paired_median(samples, ratio_of_turn):
    """The median over turns of ratio_of_turn(page, reference, empty), the
    three extract times of one turn."""
    return statistics.median(
        ratio_of_turn(*turn) for turn in zip(samples['extract'],
                                             samples['reference'],
                                             samples['empty']))


def extraction_figures(build, pages, work):
    """Figure 1 (extraction against the bare scan and Python's re) and
    figure 4 (peak memory). Returns per-page medians, and for every page
    but the playlist pages its cost per MB over the 20 000-entry page's,
    whole and net of start-up, as medians of turns that run the page, that
    page and an empty one one after the other (the machine's speed drifts
    more between pages than within a turn)."""
    extract = os.path.join(build, 'bench', 'extract')
    reference = next(p for p in pages if p['name'] == 'playlist_20000')
    empty = os.path.join(work, 'empty.html')
    bare = os.path.join(build, 'bench', 'bare_scan')
    report = os.path.join(build, 'bench', 'engine_report')
    python = [sys.executable, os.path.join(BENCH_DIR, 'python_extract.py')]
    results = {}
    for page in pages:
        name, html = page['name'], page['html']
        sides = {'extract': [extract, html], 'python_re': python + [html]}
        expected = {side: page['expected'] for side in sides}
        if page['kind'] == 'playlist':
            sides['bare_scan'] = [bare, html]
            expected['bare_scan'] = page['expected']
            # The same scan over the page decoded to UTF-16: the least any
            # extraction does whose engine reads UTF-16.
            sides['bare_scan_utf16'] = [bare, '--utf16', html]
            expected['bare_scan_utf16'] = page['expected']
        else:
            sides['reference'] = [extract, reference['html']]
            expected['reference'] = reference['expected']
            sides['empty'] = [extract, empty]
            expected['empty'] = b''
        samples = {side: [] for side in sides}
        peak = 0
        unfinished = set()
        # Every page takes fifteen turns: the ratios to the bare scan and to
        # the playlist page per MB are goals, and a process of a few
        # milliseconds varies by half of that from run to run on a shared
        # machine. Python's re takes its turns after the others, so that its
        # runs (ten seconds each on a hostile page) do not sit between them.
        repeats = REPEATS * 3
        turns = [(side, command) for side, command in sides.items()
                 if side != 'python_re'] * repeats
        turns += [('python_re', sides['python_re'])] * repeats
        for side, command in turns:
            if side in unfinished:
                continue
            limit = PYTHON_LIMIT if side == 'python_re' else 120
            result = run(command, timeout=limit)
            if result is None:
                unfinished.add(side)
                continue
            seconds, out, peak_kb = result
            if out != expected[side]:
                got = out.count(b'\r\n')
                sys.exit(f'bench: {side} on {name} listed {got} values, '
                         f'not the {page["values"]} known by construction')
            samples[side].append(seconds)
            if side == 'extract':
                peak = max(peak, peak_kb)
        megabytes = page['bytes'] / 1e6
        row = {'megabytes': megabytes, 'peak_kb': peak}
        if 'bare_scan' in samples:
            for key, over, under in (
                    ('paired_vs_bare', 'extract', 'bare_scan'),
                    ('paired_vs_bare_utf16', 'extract', 'bare_scan_utf16'),
                    ('paired_utf16_vs_bare', 'bare_scan_utf16', 'bare_scan')):
                if len(samples[over]) == len(samples[under]):
                    row[key] = statistics.median(
                        a / b for a, b in zip(samples[over], samples[under]))
        if 'reference' in samples:
            scale = reference['bytes'] / page['bytes']
            row['paired_per_mb'] = paired_median(
                samples, lambda t, ref, _: t / ref * scale)
            row['paired_net_per_mb'] = paired_median(
                samples, lambda t, ref, e: (t - e) / (ref - e) * scale)
        for side in ('extract', 'python_re', 'bare_scan', 'bare_scan_utf16'):
            if side not in sides:
                continue
            if side in unfinished:
                figure(f'{side}.{name}', f'did-not-finish(>{PYTHON_LIMIT:.0f}s)',
                       'ms')
                row[side] = None
            else:
                row[side] = median_ms(samples[side])
                figure(f'{side}.{name}', row[side], 'ms')
        figure(f'extract_per_mb.{name}', row['extract'] / megabytes, 'ms/MB')
        figure(f'extract_peak_rss.{name}', peak, 'KB')
        if os.path.exists(report):
            engine_figures(report, page)
        results[name] = row
    return results


def engine_figures(report, page):
    """What the expression engine did on the page: whether it left the fast
    path and what each engine's part cost."""
    out = run([report, page['html']], timeout=120)[1].decode()
    for line in out.splitlines():
        key, value, unit = line.split()
        figure(f'engine_{key}.{page["name"]}', value, unit)


class Server:
    """bench/page_server on loopback serving one file."""

    def __init__(self, build, path):
        self.child = subprocess.Popen(
            [os.path.join(build, 'bench', 'page_server'), path],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        line = self.child.stdout.readline().decode()
        found = re.search(r'127\.0\.0\.1:(\d+)', line)
        if not found:
            sys.exit('bench: the page server did not start')
        self.address = f'http://127.0.0.1:{found.group(1)}'

    def stop(self):
        self.child.kill()
        self.child.wait()


def clean_environment(**extra):
    env = {k: v for k, v in os.environ.items()
           if k.lower() not in ('http_proxy', 'https_proxy', 'all_proxy',
                                'no_proxy')}
    env.update(extra)
    return env


def fetch_figures(build, work):
    """Figure 2: web_request of a 5 MB page against curl, same address."""
    fetch = os.path.join(build, 'bench', 'fetch')
    if not os.path.exists(fetch):
        figure('web_request_5mb', 'not-built', 'ms')
        return None
    path = os.path.join(work, 'five_mb.bin')
    with open(path, 'wb') as f:
        block = bytes(range(256)) * 4096  # 1 MiB, zero bytes included
        f.write(block * 5)
    server = Server(build, path)
    address = server.address + '/ajax/playlist/2/bench/1'
    env = clean_environment()
    sides = {'web_request_5mb': [fetch, address],
             'curl_5mb': ['curl', '-s', '-o', '/dev/null', address]}
    samples = {side: [] for side in sides}
    try:
        for _ in range(REPEATS + 2):
            for side, command in sides.items():
                samples[side].append(run(command, timeout=60, env=env)[0])
    finally:
        server.stop()
    medians = {side: median_ms(values) for side, values in samples.items()}
    for side, value in medians.items():
        figure(side, value, 'ms')
    return medians


def window_run(build, pages_dir, entries, keys):
    """window_bench with `entries` lines against the `entries`-entry page,
    five times; the median of each figure in `keys` (all when None)."""
    window = os.path.join(build, 'bench', 'window_bench')
    server = Server(build, os.path.join(pages_dir,
                                        f'playlist_{entries}.html'))
    try:
        env = clean_environment(http_proxy=server.address, no_proxy='')
        runs = [run([window, str(entries)], timeout=120, env=env)[1].decode()
                for _ in range(REPEATS)]
    finally:
        server.stop()
    values = {}
    for out in runs:
        for line in out.splitlines():
            key, value, unit = line.split()
            values.setdefault((key, unit), []).append(float(value))
    lines = values.get(('click_lines', 'count'), [0])
    if min(lines) != entries:
        sys.exit(f'bench: the click listed {min(lines):.0f} lines, '
                 f'not {entries}')
    medians = {}
    for (key, unit), samples in values.items():
        if key == 'click_lines' or (keys is not None and key not in keys):
            continue
        medians[key] = statistics.median(samples)
        figure(key, medians[key], unit)
    return medians


LONG_LINE_MEGABYTES = (1, 4, 16)
# Processes per size: a single figure of a whole window varies by half from
# run to run, and the small sizes are cheap to repeat.
LONG_LINE_RUNS = {1: 5, 4: 3, 16: 1}
HOSTILE_PER_MB_GOAL = 1.5


def long_line_figures(build):
    """Figure 3b: one line of 1, 4 and 16 MB without a break opportunity,
    listed into 编辑框2 and written into 编辑框1 and 编辑框3, then a key
    typed on it; each size in a process of its own."""
    window = os.path.join(build, 'bench', 'window_bench')
    if not os.path.exists(window) or 'DISPLAY' not in os.environ:
        figure('long_line_list_1mb', 'not-run', 'ms')
        return {}
    medians = {}
    for megabytes in LONG_LINE_MEGABYTES:
        samples, units = {}, {}
        for _ in range(LONG_LINE_RUNS[megabytes]):
            out = run([window, '--long-line', str(megabytes)], timeout=600,
                      env=clean_environment())[1].decode()
            for line in out.splitlines():
                key, value, unit = line.split()
                if key.startswith('long_line_whole') and float(value) != 1.0:
                    sys.exit(f'bench: the {megabytes} MB line did not read '
                             'back whole')
                samples.setdefault(key, []).append(float(value))
                units[key] = unit
        for key, values in samples.items():
            medians[key] = statistics.median(values)
            figure(key, medians[key], units[key])
    return medians


def listed_megabytes(lines):
    """What window_bench appends for LINES lines, in MB."""
    return sum(len(f'/audio/bench/{i}.m4a\r\n')
               for i in range(1, lines + 1)) / 1e6


def window_figures(build, pages_dir):
    """Figure 3: appending 20 000 lines into 编辑框2, and a whole click (to
    the last line listed and painted) on the 20 000- and 2 000-entry pages,
    on the X server that scripts/bench started."""
    window = os.path.join(build, 'bench', 'window_bench')
    if not os.path.exists(window) or 'DISPLAY' not in os.environ:
        figure('click_20000', 'not-run', 'ms')
        return {}
    medians = window_run(build, pages_dir, 20000, None)
    medians.update(window_run(build, pages_dir, 2000, ('click_2000',)))
    return medians


def ratio(name, value, goal_text, met):
    line = f'{name} {value:.2f} ratio  goal {goal_text}: ' + \
        ('met' if met else 'NOT MET')
    RATIOS.append(line)


def main():
    build, work = sys.argv[1], sys.argv[2]
    pages_dir = os.path.join(work, 'pages')
    os.makedirs(pages_dir, exist_ok=True)
    subprocess.run([os.path.join(build, 'bench', 'pages'), pages_dir],
                   check=True)
    pages = load_pages(pages_dir)
    startup = startup_figure(build, work)
    rows = extraction_figures(build, pages, work)
    fetched = fetch_figures(build, work)
    window = window_figures(build, pages_dir)
    long_lines = long_line_figures(build)

    print('\n# ratios (same run, medians)')
    big = rows['playlist_20000']
    paired = big.get('paired_vs_bare', big['extract'] / big['bare_scan'])
    ratio('extract_vs_bare_scan.playlist_20000', paired,
          '<= 1.2 (median of paired runs)', paired <= 1.2)
    # Where that goal stands: the bare scan over the page decoded to UTF-16,
    # against the bare scan and against the extraction (no goal of their own).
    if 'paired_utf16_vs_bare' in big:
        figure('bare_scan_utf16_vs_bare_scan.playlist_20000',
               big['paired_utf16_vs_bare'], 'ratio')
        figure('extract_vs_bare_scan_utf16.playlist_20000',
               big['paired_vs_bare_utf16'], 'ratio')
    if big['python_re']:
        ratio('python_re_vs_extract.playlist_20000',
              big['python_re'] / big['extract'], '>= 5',
              big['python_re'] >= 5 * big['extract'])
    # A hostile page may cost up to HOSTILE_PER_MB_GOAL times the playlist
    # page per MB, net of the fixed start-up cost, which weighs four times as
    # much on a 1 MB page as on the 4 MB playlist page; the whole-process
    # ratio is printed beside it without a goal. Both are medians of turns
    # that ran the two pages and an empty one together.
    net_reference = (big['extract'] - startup) / big['megabytes']
    for name, row in rows.items():
        if 'paired_per_mb' not in row:
            continue
        figure(f'per_mb_vs_playlist_20000.{name}', row['paired_per_mb'],
               'ratio')
        value = row['paired_net_per_mb']
        ratio(f'net_per_mb_vs_playlist_20000.{name}', value,
              f'<= {HOSTILE_PER_MB_GOAL}', value <= HOSTILE_PER_MB_GOAL)
    # What one more MB of a hostile shape costs: between its 1 MB and 8 MB
    # pages, so that every fixed cost drops out.
    for name, row in rows.items():
        if not name.endswith('_8mb'):
            continue
        small = rows.get(name[:-len('_8mb')] + '_1mb')
        if not small:
            continue
        marginal = (row['extract'] - small['extract']) / \
            (row['megabytes'] - small['megabytes'])
        ratio(f'marginal_per_mb_vs_playlist_20000.{name[:-len("_8mb")]}',
              marginal / net_reference, f'<= {HOSTILE_PER_MB_GOAL}',
              marginal <= HOSTILE_PER_MB_GOAL * net_reference)
    largest = max(pages, key=lambda p: p['bytes'])
    for page in (largest, next(p for p in pages
                               if p['name'] == 'playlist_20000')):
        row = rows[page['name']]
        kb = page['bytes'] / 1024
        ratio(f'peak_rss_vs_page.{page["name"]}', row['peak_kb'] / kb, '< 10',
              row['peak_kb'] < 10 * kb)
    if fetched:
        value = fetched['web_request_5mb'] / fetched['curl_5mb']
        ratio('web_request_vs_curl_5mb', value, '<= 1.5', value <= 1.5)
    if 'click_20000' in window:
        ratio('click_20000_seconds', window['click_20000'] / 1000, '< 0.1',
              window['click_20000'] < 100)
    if 'click_2000' in window:
        ratio('click_2000_seconds', window['click_2000'] / 1000, '< 0.02',
              window['click_2000'] < 20)
    if 'append_last_1000' in window:
        value = window['append_last_1000'] / window['append_first_1000']
        ratio('append_last_vs_first_1000', value, '<= 1.5 (linear)',
              value <= 1.5)
    # A long line without spaces against the 20 000-entry listing, per MB
    # listed; and against the whole click on that page, per MB of the page.
    if 'append_total_20000' in window:
        per_listed_mb = window['append_total_20000'] / listed_megabytes(20000)
        page_mb = big['megabytes']
        per_page_mb = window.get('click_20000', 0) / page_mb
        for megabytes in LONG_LINE_MEGABYTES:
            for box in ('list', 'edit1_write', 'edit3_write'):
                key = f'long_line_{box}_{megabytes}mb'
                if key not in long_lines:
                    continue
                per_mb = long_lines[key] / megabytes
                ratio(f'{key}_per_mb_vs_listing_20000', per_mb / per_listed_mb,
                      '<= 1', per_mb <= per_listed_mb)
                if box == 'list' and per_page_mb > 0:
                    # For reference only: listing's cost per MB listed
                    # against the whole click's per MB of the page fetched.
                    figure(f'{key}_per_mb_vs_click_20000_page',
                           per_mb / per_page_mb, 'ratio')
    for line in RATIOS:
        print(line)


if __name__ == '__main__':
    main()
