#include "platform/expression/translate.h"

#include <utility>

#include "platform/expression/charset.h"
#include "platform/expression/forms.h"
#include "platform/expression/reader.h"

namespace zelvora {

namespace {

// RE2's largest repeat count; a larger one leaves the pattern without an
// automaton form.
constexpr unsigned long kMaxAutomatonRepeat = 1000;
// Groups nested deeper than this are a pattern error: the walk recurses.
constexpr int kMaxNesting = 250;

// What "." does not match.
const CharSet kLineBreakSet = {{'\n', '\n'}, {'\r', '\r'}};

// What a part of a pattern can match, as far as the walk needs to know.
struct Extent {
  bool nullable = true;  // it can match the empty text
  // The length in units of every text it matches, when that is one length
  // (a class, a literal and "." are one unit each); nullopt when it varies.
  std::optional<std::size_t> width = 0;
};

// A length that fits comfortably in a size_t even when multiplied again;
// beyond it a width is counted as varying.
constexpr std::size_t kMaxWidth = std::size_t{1} << 31;

std::optional<std::size_t> add_widths(std::optional<std::size_t> a,
                                      std::optional<std::size_t> b) {
  if (!a || !b || *a + *b > kMaxWidth) return std::nullopt;
  return *a + *b;
}

// One walk over a pattern, writing both forms as it goes. Each parse
// routine returns false on a pattern error, and also tells what it read can
// match (`extent`).
class Translator {
 public:
  Translator(std::u16string_view pattern, const ExpressionOptions& options)
      : pattern_(pattern), in_(pattern), options_(options) {}

  std::optional<TranslatedPattern> run() {
    out_.group_count = count_capturing_groups(pattern_);
    Extent extent;
    if (!disjunction(0, extent) || in_.position() != pattern_.size()) {
      return std::nullopt;
    }
    if (!automaton_ok_) out_.automaton.reset();
    return std::move(out_);
  }

 private:
  // A class escape or class: a set of units, possibly negated.
  struct ClassItem {
    CharSet set;
    bool is_set = false;  // from \d, \s, \w and their negations
  };

  bool at_end() const { return in_.at_end(); }
  char16_t peek(std::size_t ahead = 0) const { return in_.peek(ahead); }

  void emit(std::string_view both) { emit(both, both); }
  void emit(const Forms& forms) {
    if (forms.folds_beyond_ascii) out_.unicode_case = true;
    emit(forms.backtracking, forms.automaton);
  }
  void emit(std::string_view backtracking, std::string_view automaton) {
    for (char c : backtracking) out_.backtracking.push_back(c);
    out_.automaton->append(automaton);
  }

  bool disjunction(int depth, Extent& extent) {
    if (depth > kMaxNesting) return false;
    if (!alternative(depth, extent)) return false;
    bool alternatives = false;
    bool uneven = false;
    while (!at_end() && peek() == '|') {
      in_.skip();
      emit("|");
      alternatives = true;
      Extent other;
      if (!alternative(depth, other)) return false;
      extent.nullable = extent.nullable || other.nullable;
      if (!extent.width || other.width != extent.width) uneven = true;
    }
    if (uneven) extent.width.reset();
    // The top level's alternatives each start a match of their own, so only
    // a group's alternatives of different lengths count.
    if (alternatives && (extent.nullable || (uneven && depth > 0))) {
      out_.uneven_alternation = true;
    }
    return true;
  }

  bool alternative(int depth, Extent& extent) {
    extent = Extent();
    while (!at_end() && peek() != '|' && peek() != ')') {
      Extent part;
      if (!term(depth, part)) return false;
      extent.nullable = extent.nullable && part.nullable;
      extent.width = add_widths(extent.width, part.width);
    }
    return true;
  }

  bool term(int depth, Extent& extent) {
    extent = Extent();
    char16_t c = peek();
    if (c == '^' || c == '$') {
      in_.skip();
      if (options_.multiline) out_.line_anchors = true;
      emit(anchor_forms(c == '^', options_.multiline));
      return !in_.quantifier_follows();
    }
    if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      const bool boundary = peek(1) == 'b';
      in_.skip(2);
      emit(word_boundary_forms(boundary));
      return !in_.quantifier_follows();
    }
    const std::size_t atom_start = out_.backtracking.size();
    if (!atom(depth, extent)) return false;
    return quantifier(extent, atom_start);
  }

  // Reads the quantifier after an atom, if any; the atom's backtracking form
  // begins at `atom_start`. An unbounded repeat of an atom that can match
  // the empty text has no automaton form: each engine ends such a loop by a
  // rule of its own (PCRE2 after an iteration that matched empty, RE2 when
  // a thread comes back to the loop at the same position), and the groups
  // and even the end of the match then differ.
  bool quantifier(Extent& extent, std::size_t atom_start) {
    if (at_end()) return true;
    char16_t c = peek();
    std::string text;
    bool unbounded = false;
    unsigned long min = 1;
    bool exact = false;  // a count that is both the least and the most
    if (c == '*' || c == '+' || c == '?') {
      in_.skip();
      text = std::string(1, static_cast<char>(c));
      unbounded = c != '?';
      min = c == '+' ? 1 : 0;
    } else {
      BracedRepeat repeat;
      if (!in_.braced_repeat(repeat)) return true;
      const unsigned long max = repeat.max;
      const bool bounded = repeat.bounded;
      min = repeat.min;
      unbounded = !bounded;
      exact = bounded && max == min;
      if (min > kMaxRepeat || (bounded && max > kMaxRepeat)) return false;
      if (bounded && max < min) return false;
      if (min > kMaxAutomatonRepeat || (bounded && max > kMaxAutomatonRepeat)) {
        automaton_ok_ = false;
      }
      in_.skip(repeat.length);
      text = "{" + std::to_string(min) + (bounded && max == min ? "" : ",") +
             (bounded && max != min ? std::to_string(max) : "") + "}";
    }
    if (!at_end() && peek() == '?') {
      in_.skip();
      text += "?";
    }
    if (unbounded && extent.nullable) automaton_ok_ = false;
    if (min == 0) extent.nullable = true;
    if (extent.width != std::size_t{0}) {
      extent.width = exact && extent.width && *extent.width * min <= kMaxWidth
                         ? std::optional<std::size_t>(*extent.width * min)
                         : std::nullopt;
    }
    if (!unbounded && min == 0 && text.rfind("{0}", 0) == 0) {
      // Repeated zero times, the atom matches the empty text and its groups
      // take no part. PCRE2 copies "{0}" through but may still count an
      // anchor inside it as anchoring the whole pattern, so the atom is
      // kept (for its groups) where it can never be entered.
      out_.backtracking.insert(atom_start, u"(?:(?!)");
      out_.backtracking.append(u")?");
      out_.automaton->append(text);
      return true;
    }
    emit(text);
    return true;
  }

  bool atom(int depth, Extent& extent) {
    extent = {false, 1};
    char16_t c = peek();
    switch (c) {
      case '(':
        return group(depth, extent);
      case '[':
        return character_class();
      case '.':
        in_.skip();
        emit(builtin_set_forms(kLineBreakSet, true, options_.ignore_case));
        return true;
      case '\\':
        return atom_escape(extent);
      case '*':
      case '+':
      case '?':
        return false;  // nothing to repeat
      case ')':
        return false;
      case '{':
        if (in_.quantifier_follows()) return false;
        break;
      default:
        break;
    }
    in_.skip();
    emit_literal(c);
    return true;
  }

  bool group(int depth, Extent& extent) {
    in_.skip();
    bool look_ahead = false;
    if (peek() == '?') {
      char16_t kind = peek(1);
      if (kind == ':') {
        emit("(?:");
      } else if (kind == '=' || kind == '!') {
        automaton_ok_ = false;
        look_ahead = true;
        emit(kind == '=' ? "(?=" : "(?!");
      } else {
        return false;
      }
      in_.skip(2);
    } else {
      emit("(");
    }
    if (!disjunction(depth + 1, extent)) return false;
    if (at_end() || peek() != ')') return false;
    in_.skip();
    emit(")");
    if (look_ahead) extent = Extent();
    return true;
  }

  void emit_literal(char32_t c) {
    emit(literal_forms(c, options_.ignore_case));
  }

  bool atom_escape(Extent& extent) {
    in_.skip();  // the backslash
    if (at_end()) return false;
    char16_t c = peek();
    CharSet set;
    bool negated;
    if (builtin_set(c, set, negated)) {
      in_.skip();
      emit(builtin_set_forms(set, negated, options_.ignore_case));
      return true;
    }
    if (c >= '1' && c <= '9') return decimal_escape(extent);
    if (c == '0') {
      emit_literal(in_.octal_or_digit());
      return true;
    }
    emit_literal(in_.character_escape());
    return true;
  }

  // Reads "\N..." (first digit 1-9) outside a class: a backreference when N
  // names a group of the pattern, otherwise a legacy octal escape or the
  // digit itself.
  bool decimal_escape(Extent& extent) {
    std::size_t length;
    const unsigned long value = in_.decimal_number(length);
    if (value <= static_cast<unsigned long>(out_.group_count)) {
      in_.skip(length);
      automaton_ok_ = false;
      // The group may have matched any text, the empty one too.
      extent = {true, std::nullopt};
      if (options_.ignore_case) {
        out_.unicode_case = true;
        out_.caseless_backreference = true;
      }
      emit("(?:\\g{" + std::to_string(value) + "})");
      return true;
    }
    emit_literal(in_.octal_or_digit());
    return true;
  }

  // One atom of a class; false on a pattern error.
  bool class_atom(ClassItem& item) {
    if (at_end()) return false;
    char16_t c = peek();
    if (c != '\\') {
      in_.skip();
      item.set = {{c, c}};
      return true;
    }
    in_.skip();
    if (at_end()) return false;
    c = peek();
    bool negated;
    if (builtin_set(c, item.set, negated)) {
      in_.skip();
      if (negated) item.set = complement(item.set);
      item.is_set = true;
      return true;
    }
    char32_t unit;
    if (c == 'b') {
      in_.skip();
      unit = 0x08;
    } else if (is_digit(c)) {
      unit = in_.octal_or_digit();
    } else {
      unit = in_.character_escape();
    }
    item.set = {{unit, unit}};
    return true;
  }

  bool character_class() {
    in_.skip();
    bool negated = false;
    if (peek() == '^' && !at_end()) {
      negated = true;
      in_.skip();
    }
    CharSet set;
    while (true) {
      if (at_end()) return false;
      if (peek() == ']') break;
      ClassItem first;
      if (!class_atom(first)) return false;
      if (peek() == '-' && in_.has(1) && peek(1) != ']') {
        in_.skip();
        ClassItem last;
        if (!class_atom(last)) return false;
        if (first.is_set || last.is_set) {
          // A range with a set at either end is the two sets and a "-".
          set.insert(set.end(), first.set.begin(), first.set.end());
          set.push_back({'-', '-'});
          set.insert(set.end(), last.set.begin(), last.set.end());
          continue;
        }
        char32_t lo = first.set[0].first, hi = last.set[0].first;
        if (lo > hi) return false;
        set.push_back({lo, hi});
        continue;
      }
      set.insert(set.end(), first.set.begin(), first.set.end());
    }
    in_.skip();  // the closing bracket
    emit(class_forms(set, negated, options_.ignore_case));
    return true;
  }

  std::u16string_view pattern_;
  PatternReader in_;
  ExpressionOptions options_;
  bool automaton_ok_ = true;
  TranslatedPattern out_{u"", std::string(), false, false, 0};
};

}  // namespace

std::optional<TranslatedPattern> translate_pattern(
    std::u16string_view pattern, const ExpressionOptions& options) {
  return Translator(pattern, options).run();
}

}  // namespace zelvora
