#include "bench/pages.h"

#include <random>

#include "tests/sample_service/playlist_page.h"

namespace zelvora {
namespace {

constexpr std::size_t kSmallHostile = 1 << 20;
constexpr std::size_t kLargeHostile = 8 << 20;
constexpr int kLeadEntries = 300;

// Repeats `make(i)` for i = 0, 1, ... until `page` holds `bytes` bytes.
template <typename Make>
void fill(std::string& page, std::size_t bytes, Make make) {
  for (int i = 0; page.size() < bytes; ++i) page += make(i);
}

std::string no_tail_entry(int i) {
  return "<input type=\"checkbox\" value=\"v" + std::to_string(i) +
         "\" name=\"tracks[]\" />\r\n";
}

std::string near_miss_entry(int i) {
  return "<input type=\"checkbox\" value=\"v" + std::to_string(i) +
         "\" name=\"tracks[]\" /><div class=\"column3 nowrap\">x</div>\r\n";
}

// The hostile stretch alone, appended to `page` until it is `bytes` long.
void append_hostile(std::string& page, const std::string& shape,
                    std::size_t bytes) {
  if (shape == "no_tail") {
    fill(page, bytes, no_tail_entry);
  } else if (shape == "near_miss") {
    fill(page, bytes, near_miss_entry);
  } else if (shape == "one_line") {
    fill(page, bytes, [](int) { return std::string("value=\"a\"x"); });
  } else if (shape == "open_tail") {
    page += "<input value=\"open\" name=\"t\" /><div class=\"column3 nowrap\">";
    if (page.size() < bytes) page.append(bytes - page.size(), ' ');
  } else if (shape == "random") {
    std::mt19937 random(20261211);
    std::uniform_int_distribution<int> byte(1, 255);
    while (page.size() < bytes) {
      const char c = static_cast<char>(byte(random));
      page.push_back(c == '=' ? '>' : c);
    }
  } else if (shape == "blank_run") {
    page += "<input type=\"checkbox\" value=\"open\" name=\"tracks[]\" />\r\n";
    const std::string blank_line =
        std::string(30, ' ') + "\t" + std::string(29, ' ') + "\r\n";
    fill(page, bytes, [&](int) { return blank_line; });
  }
}

std::string megabytes(std::size_t bytes) {
  return std::to_string(bytes >> 20) + "mb";
}

}  // namespace

BenchPage playlist_bench_page(int entries) {
  const PlaylistPage page = numbered_playlist("bench", entries);
  return {"playlist_" + std::to_string(entries), "playlist", "playlist",
          page.body, page.values};
}

BenchPage hostile_bench_page(const std::string& shape, std::size_t bytes,
                             int lead_entries) {
  BenchPage page;
  page.name = shape + "_" + megabytes(bytes);
  page.kind = "hostile";
  page.shape = shape;
  if (lead_entries > 0) {
    const PlaylistPage lead = numbered_playlist("lead", lead_entries);
    page.name += "_after_" + std::to_string(lead_entries);
    page.shape += "_after_" + std::to_string(lead_entries);
    page.body = lead.body;
    page.values = lead.values;
  }
  append_hostile(page.body, shape, bytes);
  return page;
}

// A hostile stretch first, then `entries` ordinary entries: the run must
// find its way back to the fast path after the stretch. The stretch ends
// its line, so no match joins it to an entry.
BenchPage hostile_first_bench_page(const std::string& shape,
                                   std::size_t bytes, int entries) {
  BenchPage page;
  page.name = shape + "_" + megabytes(bytes) + "_then_" +
              std::to_string(entries);
  page.kind = "hostile";
  page.shape = shape + "_then_" + std::to_string(entries);
  append_hostile(page.body, shape, bytes);
  const PlaylistPage rest = numbered_playlist("then", entries);
  page.body += "\r\n" + rest.body;
  page.values = rest.values;
  return page;
}

// `entries` ordinary entries with a near-miss between every pair. Each
// near-miss's tail fails, so its value joins the next entry's tail: the
// first entry lists its own value, every later one the near-miss's before
// it.
BenchPage near_miss_between_bench_page(int entries) {
  BenchPage page;
  page.name = "near_miss_between_" + std::to_string(entries);
  page.kind = "hostile";
  page.shape = "near_miss_between";
  const PlaylistPage plain = numbered_playlist("between", entries);
  std::string body;
  for (int n = 0; n < entries; ++n) {
    if (n > 0) {
      body += near_miss_entry(n);
      page.values.push_back("v" + std::to_string(n));
    } else {
      page.values.push_back(plain.values[0]);
    }
    body += playlist_entry(plain.values[n], "t" + std::to_string(n));
  }
  page.body = playlist_document(body);
  return page;
}

// A first entry whose value and title cell lie `bytes` apart: between them,
// title cells that open without the white space the pattern needs, tens of
// thousands per MB, each a near miss for the entry's tail. Then `entries`
// ordinary entries. Every value is listed: the first entry's with the title
// after the near misses, then the others'.
BenchPage long_entry_bench_page(std::size_t bytes, int entries) {
  BenchPage page;
  page.name = "long_entry_" + megabytes(bytes) + "_then_" +
              std::to_string(entries);
  page.kind = "hostile";
  page.shape = "long_entry_then_" + std::to_string(entries);
  std::string body =
      "<li class=\"track\">\r\n"
      "  <input type=\"checkbox\" value=\"long\" name=\"tracks[]\" />\r\n";
  while (body.size() < bytes) body += "  <div class=\"column3 nowrap\">x</div>\r\n";
  body += "  <div class=\"column3 nowrap\">\r\n    long title\r\n  </div>\r\n</li>\r\n";
  page.values.push_back("long");
  const PlaylistPage rest = numbered_playlist("after", entries);
  for (int n = 0; n < entries; ++n) {
    body += playlist_entry(rest.values[n], "t" + std::to_string(n));
    page.values.push_back(rest.values[n]);
  }
  page.body = playlist_document(body);
  return page;
}

std::vector<std::string> hostile_shapes() {
  return {"no_tail", "near_miss", "one_line", "open_tail", "random",
          "blank_run"};
}

std::vector<BenchPage> all_bench_pages() {
  std::vector<BenchPage> pages;
  for (int entries : {100, 2000, 20000}) {
    pages.push_back(playlist_bench_page(entries));
  }
  for (const std::string& shape : hostile_shapes()) {
    pages.push_back(hostile_bench_page(shape, kSmallHostile, 0));
    pages.push_back(hostile_bench_page(shape, kSmallHostile, kLeadEntries));
    pages.push_back(hostile_bench_page(shape, kLargeHostile, 0));
  }
  for (std::size_t bytes : {kSmallHostile, kLargeHostile}) {
    pages.push_back(hostile_first_bench_page("one_line", bytes, 5000));
  }
  for (int entries : {2000, 20000}) {
    pages.push_back(near_miss_between_bench_page(entries));
  }
  for (std::size_t bytes : {kSmallHostile, 4 * kSmallHostile, kLargeHostile}) {
    pages.push_back(long_entry_bench_page(bytes, 1000));
  }
  return pages;
}

std::string expected_output(const std::vector<std::string>& values) {
  std::string output;
  for (const std::string& value : values) output += value + "\r\n";
  return output;
}

}  // namespace zelvora
