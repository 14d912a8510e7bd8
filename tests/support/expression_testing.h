// Helpers the expression engine's tests share: the playlist pattern, runs
// written out as plain spans and texts, and ASCII test text as UTF-16.
#ifndef ZELVORA_TESTS_SUPPORT_EXPRESSION_TESTING_H_
#define ZELVORA_TESTS_SUPPORT_EXPRESSION_TESTING_H_

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/listing/playlist_pattern.h"
#include "platform/expression/engine.h"

namespace zelvora {

inline const std::u16string kPlaylistPattern = playlist_pattern_utf16();

inline std::u16string ascii(const std::string& s) {
  return std::u16string(s.begin(), s.end());
}

// The options the expression object starts with: ignore case, multi-line,
// global.
inline ExpressionOptions defaults() { return {true, true, true}; }

// Matches as (start, length) of the whole and of every group.
inline std::vector<std::vector<std::pair<int, int>>> spans(
    const RunResult& r) {
  std::vector<std::vector<std::pair<int, int>>> out;
  for (const ExpressionMatch& m : r.matches) {
    std::vector<std::pair<int, int>> row{{m.whole.start, m.whole.length}};
    for (const MatchSpan& g : m.groups) row.push_back({g.start, g.length});
    out.push_back(row);
  }
  return out;
}

// Compiles `pattern` (a test failure when it is rejected) and runs it.
inline RunResult run(const std::u16string& pattern,
                     const std::u16string& subject, ExpressionOptions options,
                     RunSettings settings = {}) {
  auto e = Expression::compile(pattern, options);
  EXPECT_NE(e, nullptr) << "pattern rejected";
  if (!e) return {};
  return e->run(subject, settings);
}

// The text of group `group` (0: the whole match) of every match; empty for
// a group that took no part.
inline std::vector<std::u16string> group_texts(const std::u16string& subject,
                                               const RunResult& r,
                                               int group) {
  std::vector<std::u16string> out;
  for (const ExpressionMatch& m : r.matches) {
    MatchSpan s = group == 0 ? m.whole : m.groups[group - 1];
    out.push_back(s.took_part() ? subject.substr(s.start, s.length) : u"");
  }
  return out;
}

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_EXPRESSION_TESTING_H_
