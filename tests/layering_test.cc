// Keeps the layering of ARCHITECTURE.md: reads every #include "…" of the
// tree's own code and fails, naming the file and the line, when a folder
// includes one it may not; and fails when headers include each other in a
// cycle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One folder and the folders its code may include besides itself, from the
// bottom up: each may include only folders listed before it.
struct Layer {
  std::string folder;
  std::vector<std::string> may_include;
};

const std::vector<Layer>& layers() {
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
      {"app",
       {"base", "values", "platform/codepage", "platform/automation",
        "platform/expression", "platform/http", "platform/window", "web",
        "regex"}},
      {"tests",
       {"base", "values", "platform/codepage", "platform/automation",
        "platform/expression", "platform/http", "platform/window", "web",
        "regex", "app"}},
      {"bench",
       {"base", "values", "platform/codepage", "platform/automation",
        "platform/expression", "platform/http", "platform/window", "web",
        "regex", "app", "tests"}},
  };
  return table;
}

// Test code beside a unit (its *_test.cc and the test helpers of its folder)
// may also use the test support and the playlist pattern's one definition.
const std::vector<std::string>& test_code_may_also_include() {
  static const std::vector<std::string> extra = {
      "tests/support/", "tests/sample_service/", "app/playlist_pattern.h"};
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
  const std::string name = fs::path(path).filename().string();
  return name.find("_test") != std::string::npos ||
         name.find("testing") != std::string::npos;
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
      {"platform/expression/engine.cc", "app/playlist_pattern.h", false},
      {"platform/expression/testing.h", "app/playlist_pattern.h", true},
      {"platform/expression/engine_test.cc", "app/parse_command.h", false},
      {"platform/http/request_test.cc", "tests/support/wait.h", true},
      {"web/web_request.cc", "tests/support/wait.h", false},
      {"web/web_request.cc", "platform/expression/engine.h", false},
      {"regex/regex_object.cc", "web/web_request.h", false},
      {"app/parse_command.cc", "web/web_request.h", true},
      {"app/parse_command.cc", "bench/pages.h", false},
      {"tests/fuzz/regex_fuzz.cc", "app/playlist_pattern.h", true},
      {"bench/pages.cc", "tests/sample_service/playlist_page.h", true},
      {"app/main.cc", "main_window.h", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!violation(c.file, c.included).has_value(), c.allowed)
        << c.file << " including " << c.included;
  }
}

TEST(Layering, EveryIncludeOfTheTreeIsAllowed) {
  const std::vector<Include> includes = read_includes(kRoot);
  ASSERT_FALSE(includes.empty()) << "no sources found under " << kRoot;
  for (const Include& inc : includes) {
    if (auto why = violation(inc.file, inc.included)) {
      ADD_FAILURE() << inc.file << ":" << inc.line << ": includes \""
                    << inc.included << "\": " << *why;
    }
  }
}

// Finds a cycle through `file` in the include graph by depth-first search;
// `path` holds the files on the way.
bool finds_cycle(const std::map<std::string, std::set<std::string>>& graph,
                 const std::string& file, std::map<std::string, int>& state,
                 std::vector<std::string>& path) {
  state[file] = 1;  // on the way
  path.push_back(file);
  auto it = graph.find(file);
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
  state[file] = 2;  // done
  return false;
}

TEST(Layering, NoIncludeCycle) {
  std::map<std::string, std::set<std::string>> graph;
  for (const Include& inc : read_includes(kRoot)) {
    graph[inc.file].insert(inc.included);
  }
  std::map<std::string, int> state;
  for (const auto& [file, unused] : graph) {
    std::vector<std::string> path;
    if (state[file] == 0 && finds_cycle(graph, file, state, path)) {
      std::string shown;
      for (const std::string& step : path) shown += step + " -> ";
      FAIL() << "include cycle: " << shown.substr(0, shown.size() - 4);
    }
  }
}

}  // namespace
