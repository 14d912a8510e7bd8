// The pages the benchmarks run on, made here from fixed seeds so that every
// run sees the same bytes. Each page knows, by construction, the values the
// parse command lists for it.
#ifndef ZELVORA_BENCH_PAGES_H_
#define ZELVORA_BENCH_PAGES_H_

#include <string>
#include <vector>

namespace zelvora {

struct BenchPage {
  std::string name;                 // file-name friendly, unique
  std::string kind;                 // "playlist" or "hostile"
  std::string shape;                // pages of one shape differ in size only
  std::string body;                 // the bytes the service would send
  std::vector<std::string> values;  // what the parse command lists
};

// A playlist page in the service's mark-up with `entries` entries and
// Chinese titles in GBK.
BenchPage playlist_bench_page(int entries);

// The hostile shapes, each about `bytes` long (at most a few hundred bytes
// more), with `lead_entries` well-formed entries in front. None of the
// shapes adds a value of its own, so the values are those of the lead
// entries. `shape` is one of hostile_shapes().
BenchPage hostile_bench_page(const std::string& shape, std::size_t bytes,
                             int lead_entries);

// The names of the hostile shapes:
//   no_tail    value="..." name entries and nothing that closes them
//   near_miss  the same, each with a "column3 nowrap">x</div> tail that
//              lacks the white space the pattern needs
//   one_line   one line of value="a"x repeated
//   open_tail  one entry whose tail is opened and then megabytes of spaces
//   random     random bytes (no zero byte and no "=", so no match)
//   blank_run  one entry whose value and name are followed by megabytes of
//              blank lines (spaces, a tab, CR LF) and nothing that closes it
std::vector<std::string> hostile_shapes();

// Every page the benchmark runs: playlist pages of 100, 2 000 and 20 000
// entries, each hostile shape at a small and a large size and at the small
// size after a few hundred well-formed entries, and the mixed pages (a
// hostile stretch, then ordinary entries; near misses between entries; a
// first entry of megabytes), each at two sizes or more. What one more MB of
// a shape costs is read from its smallest and largest page.
std::vector<BenchPage> all_bench_pages();

// The output the parse command gives for `values`: each value and CR LF.
std::string expected_output(const std::vector<std::string>& values);

}  // namespace zelvora

#endif  // ZELVORA_BENCH_PAGES_H_
