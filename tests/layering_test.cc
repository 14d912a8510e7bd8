// Keeps the layering of ARCHITECTURE.md: reads every #include "…" of the
// tree's own code and fails, naming the file and the line, when a folder
// includes one it may not; and fails when headers include each other in a
// cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One folder and the folders its code may include besides itself, from the
// bottom up: each may include only folders listed before it.
struct Layer {
  std::string folder;
  std::vector<std::string> may_include;
};

std::vector<std::string> plus(std::vector<std::string> below,
                              std::initializer_list<std::string> more) {
  below.insert(below.end(), more);
  return below;
}

const std::vector<Layer>& layers() {
  static const std::vector<std::string> platform = {
      "base", "values", "platform/codepage", "platform/automation",
      "platform/expression", "platform/http"};
  static const std::vector<std::string> listing =
      plus(platform, {"web", "regex"});
  static const std::vector<std::string> front_end =
      plus(listing, {"platform/window", "app/listing"});
  static const std::vector<std::string> program =
      plus(front_end, {"app/command_line", "app/window"});
  static const std::vector<Layer> table = {
      {"base", {}},
      {"values", {"base"}},
      {"platform/codepage", {"base", "values"}},
      {"platform/automation", {"base", "values", "platform/codepage"}},
      {"platform/expression",
       {"base", "values", "platform/codepage", "platform/automation"}},
      {"platform/http",
       {"base", "values", "platform/codepage", "platform/automation"}},
      {"platform/window",
       {"base", "values", "platform/codepage", "platform/automation",
        "platform/http"}},
      {"web",
       {"base", "values", "platform/codepage", "platform/automation",
        "platform/http"}},
      {"regex",
       {"base", "values", "platform/codepage", "platform/automation",
        "platform/expression"}},
      {"app/listing", listing},
      {"app/command_line", front_end},
      {"app/window", front_end},
      {"app", program},
      {"tests", plus(program, {"app"})},
      {"bench", plus(program, {"app", "tests"})},
  };
  return table;
}

// A unit's own tests (its *_test.cc files) may also use the test support,
// which holds every other piece of test code, and the sample service.
const std::vector<std::string>& test_code_may_also_include() {
  static const std::vector<std::string> extra = {"tests/support/",
                                                 "tests/sample_service/"};
  return extra;
}

bool starts_with_folder(const std::string& path, const std::string& folder) {
  return path.size() > folder.size() &&
         path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

// The layer a path of the tree belongs to: the longest folder that holds it.
const Layer* layer_of(const std::string& path) {
  const Layer* found = nullptr;
  for (const Layer& layer : layers()) {
    if (starts_with_folder(path, layer.folder) &&
        (found == nullptr || layer.folder.size() > found->folder.size())) {
      found = &layer;
    }
  }
  return found;
}

bool is_test_code(const std::string& path) {
  return fs::path(path).stem().string().ends_with("_test");
}

// Why `file` may not include `included`, or nothing when it may.
std::optional<std::string> violation(const std::string& file,
                                     const std::string& included) {
  const Layer* from = layer_of(file);
  const Layer* to = layer_of(included);
  if (from == nullptr) return std::nullopt;  // not the tree's own code
  if (to == nullptr) {
    return "names no folder of the tree; includes of the tree's own headers "
           "start at the tree root";
  }
  if (to == from) return std::nullopt;
  const auto& allowed = from->may_include;
  if (std::find(allowed.begin(), allowed.end(), to->folder) != allowed.end()) {
    return std::nullopt;
  }
  if (is_test_code(file)) {
    for (const std::string& extra : test_code_may_also_include()) {
      if (included.compare(0, extra.size(), extra) == 0) return std::nullopt;
    }
  }
  return from->folder + "/ may not include " + to->folder + "/";
}

struct Include {
  std::string file;  // relative to the tree root
  int line;
  std::string included;
};

// Every #include "…" in the tree's own sources and headers.
std::vector<Include> read_includes(const fs::path& root) {
  static const std::regex quoted(R"(^\s*#\s*include\s+"([^"]+)\")");
  std::set<std::string> tops;  // "platform" for "platform/http"
  for (const Layer& layer : layers()) {
    tops.insert(layer.folder.substr(0, layer.folder.find('/')));
  }
  std::vector<Include> out;
  for (const std::string& folder : tops) {
    const fs::path top = root / folder;
    if (!fs::is_directory(top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cc")) continue;
      std::ifstream in(entry.path());
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::string text;
      for (int line = 1; std::getline(in, text); ++line) {
        std::smatch m;
        if (std::regex_search(text, m, quoted)) {
          out.push_back({file, line, m[1].str()});
        }
      }
    }
  }
  return out;
}

const fs::path kRoot = ZELVORA_SOURCE_ROOT;

// Every include that breaks the layering, as "file:line: why".
std::vector<std::string> violations(const std::vector<Include>& includes) {
  std::vector<std::string> out;
  for (const Include& inc : includes) {
    if (auto why = violation(inc.file, inc.included)) {
      out.push_back(inc.file + ":" + std::to_string(inc.line) +
                    ": includes \"" + inc.included + "\": " + *why);
    }
  }
  return out;
}

// Finds a cycle through `node` by depth-first search; `path` holds the
// nodes on the way.
bool finds_cycle(const std::map<std::string, std::set<std::string>>& graph,
                 const std::string& node, std::map<std::string, int>& state,
                 std::vector<std::string>& path) {
  state[node] = 1;  // on the way
  path.push_back(node);
  auto it = graph.find(node);
  if (it != graph.end()) {
    for (const std::string& next : it->second) {
      if (state[next] == 1) {
        path.push_back(next);
        return true;
      }
      if (state[next] == 0 && finds_cycle(graph, next, state, path)) {
        return true;
      }
    }
  }
  path.pop_back();
  state[node] = 2;  // done
  return false;
}

// A unit is a header with its source: "app/window/parse_command" for both
// parse_command.h and parse_command.cc.
std::string unit_of(const std::string& path) {
  return (fs::path(path).parent_path() / fs::path(path).stem())
      .generic_string();
}

// The first cycle of includes, written "a -> b -> a", or nothing. With
// `by_unit`, files count as their units, so that a source including a
// header whose unit's source includes the first one's header is a cycle
// too; a unit's own test files are leaves and left out.
std::optional<std::string> include_cycle(const std::vector<Include>& includes,
                                         bool by_unit) {
  std::map<std::string, std::set<std::string>> graph;
  for (const Include& inc : includes) {
    if (!by_unit) {
      graph[inc.file].insert(inc.included);
    } else if (!is_test_code(inc.file) &&
               unit_of(inc.file) != unit_of(inc.included)) {
      graph[unit_of(inc.file)].insert(unit_of(inc.included));
    }
  }
  std::map<std::string, int> state;
  for (const auto& [node, unused] : graph) {
    std::vector<std::string> path;
    if (state[node] == 0 && finds_cycle(graph, node, state, path)) {
      std::string shown;
      for (const std::string& step : path) shown += step + " -> ";
      return shown.substr(0, shown.size() - 4);
    }
  }
  return std::nullopt;
}

// The rules themselves on known cases, so that a table which allows
// everything cannot pass.
TEST(Layering, JudgesIncludesByTheMap) {
  struct Case {
    std::string file, included;
    bool allowed;
  } cases[] = {
      {"values/text.cc", "base/huge_pages.h", true},
      {"values/text.cc", "values/text.h", true},
      {"base/huge_pages.cc", "values/text.h", false},
      {"platform/http/request.cc", "platform/automation/automation.h", true},
      {"platform/automation/automation.cc", "platform/http/request.h", false},
      {"platform/expression/engine.cc", "app/listing/playlist_pattern.h",
       false},
      {"platform/expression/engine_test.cc", "app/listing/playlist_pattern.h",
       false},
      {"platform/expression/engine_test.cc",
       "tests/support/expression_testing.h", true},
      {"platform/expression/engine_test.cc", "app/window/parse_command.h",
       false},
      {"platform/http/request_test.cc", "tests/support/wait.h", true},
      {"web/web_request.cc", "tests/support/wait.h", false},
      {"web/web_request.cc", "platform/expression/engine.h", false},
      {"regex/regex_object.cc", "web/web_request.h", false},
      {"app/listing/playlist_values.cc", "web/web_request.h", true},
      {"app/listing/playlist_values.cc", "platform/window/qt_text.h", false},
      {"app/listing/outcome_text.h", "app/window/parse_command.h", false},
      {"app/window/parse_command.cc", "app/listing/playlist_values.h", true},
      {"app/window/parse_command.cc", "app/command_line/command_line.h",
       false},
      {"app/command_line/command_line.cc", "app/window/main_window.h", false},
      {"app/window/main_window.cc", "app/start_up.h", false},
      {"app/start_up.cc", "app/window/main_window.h", true},
      {"app/start_up.cc", "app/command_line/command_line.h", true},
      {"app/window/parse_command.cc", "bench/pages.h", false},
      {"tests/support/expression_testing.h", "app/listing/playlist_pattern.h",
       true},
      {"tests/fuzz/regex_fuzz.cc", "app/listing/playlist_pattern.h", true},
      {"bench/pages.cc", "tests/sample_service/playlist_page.h", true},
      {"app/main.cc", "main_window.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!violation(c.file, c.included).has_value(), c.allowed)
        << c.file << " including " << c.included;
  }
}

// A tree without a fault, and the same tree with one planted: the checks
// below must pass on the first and find each planted fault.
const std::vector<Include>& sound_includes() {
  static const std::vector<Include> sound = {
      {"app/window/parse_command.cc", 1, "app/listing/playlist_values.h"},
      {"app/listing/outcome_text.h", 1, "app/listing/playlist_values.h"},
      {"app/listing/playlist_values.cc", 1, "app/listing/playlist_values.h"},
      {"app/listing/outcome_text_test.cc", 1, "app/listing/outcome_text.h"},
  };
  return sound;
}

std::vector<Include> planted(Include fault) {
  std::vector<Include> includes = sound_includes();
  includes.push_back(std::move(fault));
  return includes;
}

TEST(Layering, EveryIncludeOfTheTreeIsAllowed) {
  EXPECT_TRUE(violations(sound_includes()).empty());
  EXPECT_EQ(violations(planted({"platform/http/request.cc", 7,
                                "app/listing/playlist_values.h"})),
            std::vector<std::string>{
                "platform/http/request.cc:7: includes "
                "\"app/listing/playlist_values.h\": platform/http/ may not "
                "include app/listing/"});

  const std::vector<Include> includes = read_includes(kRoot);
  ASSERT_FALSE(includes.empty()) << "no sources found under " << kRoot;
  for (const std::string& v : violations(includes)) ADD_FAILURE() << v;
}

TEST(Layering, NoIncludeCycle) {
  EXPECT_FALSE(include_cycle(sound_includes(), false));
  EXPECT_FALSE(include_cycle(sound_includes(), true));
  // Two units that need each other, though no header includes another.
  const std::vector<Include> units = planted(
      {"app/listing/playlist_values.cc", 3, "app/listing/outcome_text.h"});
  EXPECT_FALSE(include_cycle(units, false));
  EXPECT_EQ(include_cycle(units, true),
            "app/listing/outcome_text -> app/listing/playlist_values -> "
            "app/listing/outcome_text");
  EXPECT_TRUE(include_cycle(planted({"app/listing/playlist_values.h", 2,
                                     "app/listing/outcome_text.h"}),
                            false));

  const std::vector<Include> includes = read_includes(kRoot);
  if (auto cycle = include_cycle(includes, false)) {
    FAIL() << "include cycle: " << *cycle;
  }
  if (auto cycle = include_cycle(includes, true)) {
    FAIL() << "cycle of units: " << *cycle;
  }
}

}  // namespace
