// Translation of the expression object's pattern language (the ECMAScript
// family, one character per UTF-16 unit) into the two engines that run it:
// a backtracking engine (PCRE2, 16-bit units) and an automaton engine (RE2,
// UTF-8). One walk over the pattern writes both forms; every construct is
// written out explicitly in each (forms.h), so that neither
// engine's own conventions for newlines, "$", "\s" or case leak in and the
// two forms mean the same on every subject the automaton form accepts.
#ifndef ZELVORA_PLATFORM_EXPRESSION_TRANSLATE_H_
#define ZELVORA_PLATFORM_EXPRESSION_TRANSLATE_H_

#include <optional>
#include <string>
#include <string_view>

namespace zelvora {

struct ExpressionOptions {
  bool ignore_case = false;
  bool multiline = false;  // "^" and "$" also match at CR and LF
  bool global = false;     // find every match, not only the first
};

struct TranslatedPattern {
  // The pattern for PCRE2, to compile with backtracking_options()
  // (backtracking.h).
  std::u16string backtracking;
  // The pattern for RE2 over subjects encoded by AutomatonSubject
  // (subject.h); absent when the pattern uses a construct an
  // automaton cannot run (backreferences, look-ahead), a repeat count RE2
  // does not allow, or an unbounded repeat of something that can match the
  // empty text (the engines leave such a loop at different points).
  std::optional<std::string> automaton;
  // True when "^" or "$" appear in multi-line mode: the automaton form knows
  // only LF as a line break there, so it is exact only on subjects without
  // CR.
  bool line_anchors = false;
  // True when an alternation has an alternative that can match the empty
  // text, or a group's alternatives can match texts of different lengths:
  // PCRE2's JIT then misjudges where a match can start or go on (it misses
  // "(?:a|)x*a" in "a" and "(?:ab|a)c*b" in "ab"), so the backtracking form
  // is compiled with PCRE2_NO_START_OPTIMIZE.
  bool uneven_alternation = false;
  // True under IgnoreCase when PCRE2 has to fold units above ASCII: the
  // pattern has such a unit outside a set that holds them all, or a
  // backreference (whose text comes from the subject). The backtracking
  // form is compiled with PCRE2_UCP then; without it PCRE2 folds ASCII only,
  // which gives the same matches for every other pattern, and its JIT code
  // scans faster.
  bool unicode_case = false;
  // True under IgnoreCase when the pattern has a backreference. PCRE2's JIT
  // compares a backreference's text folding ASCII only, even with
  // PCRE2_UCP, so such a pattern runs on PCRE2's interpreter, which folds
  // it by Unicode.
  bool caseless_backreference = false;
  int group_count = 0;  // capturing groups
};

// Parses `pattern` once and writes both forms; nullopt when the pattern is
// not valid in the pattern language (an unbalanced parenthesis or bracket,
// a quantifier with nothing to repeat, a range out of order, an unknown
// group kind, a trailing backslash, a repeat count above 65535, groups
// nested more than 250 deep).
std::optional<TranslatedPattern> translate_pattern(
    std::u16string_view pattern, const ExpressionOptions& options);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_TRANSLATE_H_
