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


def spread(values):
    """The median of `values`, and their range as the figures print it."""
    return statistics.median(values), \
        f'(min {min(values):.2f} max {max(values):.2f}, {len(values)} turns)'


def spread_figure(name, values, unit):
    """The median of `values`, with their smallest and largest."""
    value, text = spread(values)
    line = f'{name} {value:.3f} {unit} {text}'
    LINES.append(line)
    print(line, flush=True)


class MeasuredPopen(subprocess.Popen):
    """Popen that keeps the child's peak resident size and its processor
    time (user and system) from wait4."""
    peak_kb = 0
    cpu_seconds = 0.0

    def _try_wait(self, wait_flags):
        try:
            pid, status, usage = os.wait4(self.pid, wait_flags)
        except ChildProcessError:
            return self.pid, 0
        if pid == self.pid:
            self.peak_kb = usage.ru_maxrss
            self.cpu_seconds = usage.ru_utime + usage.ru_stime
        return pid, status


def run(command, timeout=None, stdin=None, env=None):
    """Runs `command` as a child; returns (seconds, stdout, peak RSS in KB,
    processor seconds), or None when it ran past `timeout`."""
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
    return seconds, out, child.peak_kb, child.cpu_seconds


def median_ms(samples):
    return statistics.median(samples) * 1000.0


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def load_pages(pages_dir):
    pages = []
    with open(os.path.join(pages_dir, 'pages.txt')) as listing:
        for line in listing:
            name, kind, shape, size, values = line.split()
            pages.append({'name': name, 'kind': kind, 'shape': shape,
                          'bytes': int(size), 'megabytes': int(size) / 1e6,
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


def take_turns(sides, turns, limit=120, may_run_out=False):
    """Runs each side of `sides` (side: (command, page)) once a turn, for
    `turns` turns, each output checked against what the page lists. Returns
    side: {'wall': [s, ...], 'cpu': [s, ...], 'peak_kb': largest}, the lists
    in the order of the turns. A side that runs past `limit` seconds is not
    run again and is left out when `may_run_out`; otherwise the benchmark
    stops."""
    samples = {side: {'wall': [], 'cpu': [], 'peak_kb': 0} for side in sides}
    unfinished = set()
    for _ in range(turns):
        for side, (command, page) in sides.items():
            if side in unfinished:
                continue
            result = run(command, timeout=limit)
            if result is None:
                if not may_run_out:
                    sys.exit(f'bench: {side} on {page["name"]} ran past '
                             f'{limit} s')
                unfinished.add(side)
                continue
            seconds, out, peak_kb, cpu_seconds = result
            if out != page['expected']:
                got = out.count(b'\r\n')
                sys.exit(f'bench: {side} on {page["name"]} listed {got} '
                         f'values, not the {page["values"]} known by '
                         'construction')
            samples[side]['wall'].append(seconds)
            samples[side]['cpu'].append(cpu_seconds)
            samples[side]['peak_kb'] = max(samples[side]['peak_kb'], peak_kb)
    return {side: s for side, s in samples.items() if side not in unfinished}


def page_figures(page, extract, python_re, report):
    """The figures every page has: the extraction's whole-process time and
    memory, Python's re on the page, and what the engine did. Returns the
    page's row."""
    name = page['name']
    row = {'megabytes': page['megabytes'], 'peak_kb': extract['peak_kb'],
           'extract': median_ms(extract['wall'])}
    figure(f'extract.{name}', row['extract'], 'ms')
    figure(f'extract_cpu.{name}', median_ms(extract['cpu']), 'ms')
    if python_re:
        row['python_re'] = median_ms(python_re['wall'])
        figure(f'python_re.{name}', row['python_re'], 'ms')
    else:
        row['python_re'] = None
        figure(f'python_re.{name}', f'did-not-finish(>{PYTHON_LIMIT:.0f}s)',
               'ms')
    figure(f'extract_per_mb.{name}', row['extract'] / page['megabytes'],
           'ms/MB')
    figure(f'extract_peak_rss.{name}', row['peak_kb'], 'KB')
    if os.path.exists(report):
        row['engine'] = engine_figures(report, page)
    return row


def python_turns(page, turns):
    """Python's re on the page, after the extraction's turns: its runs (ten
    seconds each on a hostile page) do not sit between them."""
    python = [sys.executable, os.path.join(BENCH_DIR, 'python_extract.py')]
    done = take_turns({'python_re': (python + [page['html']], page)}, turns,
                      limit=PYTHON_LIMIT, may_run_out=True)
    return done.get('python_re')


def playlist_figures(build, page, turns):
    """Figure 1: the extraction against the bare scans, in turns, and
    against Python's re."""
    bench = os.path.join(build, 'bench')
    html = page['html']
    samples = take_turns({
        'extract': ([os.path.join(bench, 'extract'), html], page),
        'bare_scan': ([os.path.join(bench, 'bare_scan'), html], page),
        # The same scan over the page decoded to UTF-16: the least any
        # extraction does whose engine reads UTF-16.
        'bare_scan_utf16': ([os.path.join(bench, 'bare_scan'), '--utf16',
                             html], page)}, turns)
    row = page_figures(page, samples['extract'], python_turns(page, turns),
                       os.path.join(bench, 'engine_report'))
    for side in ('bare_scan', 'bare_scan_utf16'):
        row[side] = median_ms(samples[side]['wall'])
        figure(f'{side}.{page["name"]}', row[side], 'ms')
    for key, over, under in (
            ('paired_vs_bare', 'extract', 'bare_scan'),
            ('paired_vs_bare_utf16', 'extract', 'bare_scan_utf16'),
            ('paired_utf16_vs_bare', 'bare_scan_utf16', 'bare_scan')):
        row[key] = statistics.median(
            a / b for a, b in zip(samples[over]['wall'],
                                  samples[under]['wall']))
    return row


def straight_line(small, large, empty):
    """A shape's cost as a line in the page's size, from its smallest and
    largest page in one turn (each (megabytes, seconds), and the empty
    page's seconds): its slope, seconds per MB, and where it meets size
    zero, seconds over the empty page."""
    slope = (large[1] - small[1]) / (large[0] - small[0])
    return slope, (small[1] - empty) - small[0] * slope


def shape_figures(build, shape_pages, references, empty_page, turns):
    """A hostile shape's pages in turns with the 2 000- and 20 000-entry
    pages and an empty page, all extractions: the machine's speed drifts
    more between pages measured a minute apart than within one turn. Each
    figure is computed turn by turn, from processor time (user and system),
    which other work on the machine inflates far less than it does wall
    time; the row holds the medians, smallest and largest over the turns.

    Per page: its cost per MB over the 20 000-entry page's, whole and net of
    the empty page. Per shape, from its smallest and largest page: what one
    more MB costs over the 20 000-entry page's net cost per MB (the
    marginal ratio, the same from wall times beside it), the fixed cost
    where the line through the two meets size zero, and that fixed cost
    over the one the fast path itself pays, the same line through the two
    playlist pages."""
    extract = os.path.join(build, 'bench', 'extract')
    small_ref, ref = references
    sides = {page['name']: ([extract, page['html']], page)
             for page in shape_pages}
    sides['reference_small'] = ([extract, small_ref['html']], small_ref)
    sides['reference'] = ([extract, ref['html']], ref)
    sides['empty'] = ([extract, empty_page['html']], empty_page)
    samples = take_turns(sides, turns)
    report = os.path.join(build, 'bench', 'engine_report')
    rows = {}
    for page in shape_pages:
        rows[page['name']] = page_figures(page, samples[page['name']],
                                          python_turns(page, turns), report)

    def per_turn(clock, value):
        """value(seconds of side) for every turn."""
        return [value(lambda side, t=t: samples[side][clock][t])
                for t in range(turns)]

    def ref_net_per_mb(at):
        return (at('reference') - at('empty')) / ref['megabytes']

    def page_ratios(name, megabytes):
        whole = per_turn('cpu', lambda at: (at(name) / megabytes) /
                         (at('reference') / ref['megabytes']))
        net = per_turn('cpu', lambda at: ((at(name) - at('empty')) /
                                          megabytes) / ref_net_per_mb(at))
        return whole, net

    for page in shape_pages:
        rows[page['name']]['per_mb'], rows[page['name']]['net_per_mb'] = \
            page_ratios(page['name'], page['megabytes'])
    if len(shape_pages) < 2:
        return rows, None
    small = min(shape_pages, key=lambda p: p['bytes'])
    large = max(shape_pages, key=lambda p: p['bytes'])

    def shape_line(at):
        return straight_line((small['megabytes'], at(small['name'])),
                             (large['megabytes'], at(large['name'])),
                             at('empty'))

    def fast_path_line(at):
        return straight_line((small_ref['megabytes'], at('reference_small')),
                             (ref['megabytes'], at('reference')), at('empty'))

    shape = {
        'marginal': per_turn('cpu', lambda at: shape_line(at)[0] /
                             ref_net_per_mb(at)),
        'marginal_wall': per_turn('wall', lambda at: shape_line(at)[0] /
                                  ref_net_per_mb(at)),
        'fixed_ms': per_turn('cpu', lambda at: shape_line(at)[1] * 1000),
        'fast_path_fixed_ms': per_turn(
            'cpu', lambda at: fast_path_line(at)[1] * 1000),
        'fixed_over_fast_path_ms': per_turn(
            'cpu', lambda at: (shape_line(at)[1] - fast_path_line(at)[1])
            * 1000),
        'fixed_wall_ms': per_turn('wall', lambda at: shape_line(at)[1] * 1000),
        'left_fast_path': rows[small['name']].get('engine', {}).get(
            'left_fast_path') == '1',
    }
    return rows, shape


def extraction_figures(build, pages, work):
    """Figure 1 (the extraction against the bare scans and Python's re),
    figure 4 (peak memory) and the hostile shapes' costs as they grow.
    Returns the rows of the pages and of the hostile shapes."""
    by_name = {page['name']: page for page in pages}
    references = (by_name['playlist_2000'], by_name['playlist_20000'])
    empty_page = {'name': 'empty', 'html': os.path.join(work, 'empty.html'),
                  'expected': b'', 'values': 0}
    # Fifteen turns: a process of a few milliseconds varies by half of that
    # from run to run on a shared machine.
    turns = REPEATS * 3
    rows, shapes = {}, {}
    for page in pages:
        if page['kind'] == 'playlist':
            rows[page['name']] = playlist_figures(build, page, turns)
    shape_names = []
    for page in pages:
        if page['kind'] != 'playlist' and page['shape'] not in shape_names:
            shape_names.append(page['shape'])
    for shape_name in shape_names:
        shape_pages = [p for p in pages if p['shape'] == shape_name]
        shape_rows, shape = shape_figures(build, shape_pages, references,
                                          empty_page, turns)
        rows.update(shape_rows)
        if shape:
            shapes[shape_name] = shape
    return rows, shapes


def engine_figures(report, page):
    """What the expression engine did on the page: whether it left the fast
    path and what each engine's part cost. Returns key: value."""
    out = run([report, page['html']], timeout=120)[1].decode()
    values = {}
    for line in out.splitlines():
        key, value, unit = line.split()
        values[key] = value
        figure(f'engine_{key}.{page["name"]}', value, unit)
    return values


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
# One more MB of a hostile shape may cost this many times the 20 000-entry
# page's net cost per MB.
HOSTILE_MARGINAL_GOAL = 1.5
# The fixed cost of a page whose run leaves the fast path, ms: what does not
# grow with the page, start-up excluded.
LEAVE_FAST_PATH_BOUND_MS = 2.0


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


def ratio(name, value, goal_text, met, unit='ratio', note=''):
    line = f'{name} {value:.2f} {unit} {note}'.rstrip() + \
        f'  goal {goal_text}: ' + ('met' if met else 'NOT MET')
    RATIOS.append(line)


def hostile_ratios(rows, shapes):
    """Each hostile page's cost per MB over the 20 000-entry page's (whole,
    and net of the empty page: no goal, since a fixed cost weighs on them
    in inverse proportion to the page's size); each shape's marginal ratio
    (goal HOSTILE_MARGINAL_GOAL) and fixed costs; and the fixed cost of
    leaving the fast path: the largest whole fixed cost of the shapes whose
    runs leave it (bound LEAVE_FAST_PATH_BOUND_MS)."""
    for name, row in rows.items():
        if 'per_mb' in row:
            spread_figure(f'per_mb_vs_playlist_20000.{name}', row['per_mb'],
                          'ratio')
            spread_figure(f'net_per_mb_vs_playlist_20000.{name}',
                          row['net_per_mb'], 'ratio')
    fast_path_fixed = []
    leaving = {}
    for name, shape in shapes.items():
        value, text = spread(shape['marginal'])
        ratio(f'marginal_per_mb_vs_playlist_20000.{name}', value,
              f'<= {HOSTILE_MARGINAL_GOAL}', value <= HOSTILE_MARGINAL_GOAL,
              note=text)
        spread_figure(f'marginal_per_mb_wall_vs_playlist_20000.{name}',
                      shape['marginal_wall'], 'ratio')
        spread_figure(f'fixed_cost.{name}', shape['fixed_ms'], 'ms')
        spread_figure(f'fixed_cost_over_fast_path.{name}',
                      shape['fixed_over_fast_path_ms'], 'ms')
        fast_path_fixed += shape['fast_path_fixed_ms']
        if shape['left_fast_path']:
            leaving[name] = shape
    if fast_path_fixed:
        spread_figure('fixed_cost.playlist', fast_path_fixed, 'ms')
    if leaving:
        # The whole fixed cost of the shapes whose runs leave the fast path,
        # what every page pays included: a bound on what leaving costs.
        def median_of(key):
            return {name: statistics.median(shape[key])
                    for name, shape in leaving.items()}
        whole, over = median_of('fixed_ms'), median_of('fixed_over_fast_path_ms')
        # The same from wall times, which a busy machine spreads widely.
        figure('fixed_cost_of_leaving_fast_path_wall',
               max(median_of('fixed_wall_ms').values()), 'ms')
        worst = max(whole, key=whole.get)
        _, text = spread(leaving[worst]['fixed_ms'])
        ratio('fixed_cost_of_leaving_fast_path', whole[worst],
              f'<= {LEAVE_FAST_PATH_BOUND_MS:g} ms',
              whole[worst] <= LEAVE_FAST_PATH_BOUND_MS, unit='ms',
              note=f'{text[:-1]}; largest of {len(leaving)} shapes: {worst}, '
              f'{over[worst]:.2f} ms over the fast path\'s)')


def main():
    build, work = sys.argv[1], sys.argv[2]
    pages_dir = os.path.join(work, 'pages')
    os.makedirs(pages_dir, exist_ok=True)
    subprocess.run([os.path.join(build, 'bench', 'pages'), pages_dir],
                   check=True)
    pages = load_pages(pages_dir)
    startup_figure(build, work)
    rows, shapes = extraction_figures(build, pages, work)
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
    hostile_ratios(rows, shapes)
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
