// How the expression translator writes each construct of the pattern
// language for the two engines: PCRE2 (16-bit units) and RE2 (UTF-8 over
// the automaton's subject, see subject.h). Every construct is
// written out in full, with characters as hex escapes, so that neither
// engine's own conventions for newlines, "$", "\s" or case leak in and the
// two forms mean the same on every subject. Both forms are ASCII.
#ifndef ZELVORA_PLATFORM_EXPRESSION_FORMS_H_
#define ZELVORA_PLATFORM_EXPRESSION_FORMS_H_

#include <string>

#include "platform/expression/charset.h"

namespace zelvora {

// One construct in the syntax of each engine.
struct Forms {
  std::string backtracking;
  std::string automaton;
  // True when the backtracking form leaves a unit above ASCII to PCRE2's
  // case folding, which folds such units only with PCRE2_UCP.
  bool folds_beyond_ascii = false;
};

// The literal unit `c`; under `ignore_case` a unit with split case
// partners (case_partners.h) is written as the class of the
// units the pattern language counts as equal to it.
Forms literal_forms(char32_t c, bool ignore_case);

// A class of the pattern language: the units of `set`, or all others when
// `negated`. Under `ignore_case` the units of the split case partners that
// the set meets on one side only are written apart from the engines'
// folding.
Forms class_forms(const CharSet& set, bool negated, bool ignore_case);

// A built-in set ("\d", "\s", "\w", ".", their negations) outside a class:
// kept apart from case folding, so that "\w" stays the ASCII word
// characters under `ignore_case` too.
Forms builtin_set_forms(const CharSet& set, bool negated, bool ignore_case);

// "^" (`start`) or "$": the text's ends, or in `multiline` mode also the
// places next to CR or LF. The automaton form knows only LF as a line
// break, so it is exact only on subjects without CR.
Forms anchor_forms(bool start, bool multiline);

// "\b" (`boundary`) or "\B", over the ASCII word characters and regardless
// of case folding.
Forms word_boundary_forms(bool boundary);

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_EXPRESSION_FORMS_H_
