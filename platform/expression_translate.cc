#include "platform/expression_translate.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace zelvora {

namespace {

// Inclusive ranges of UTF-16 units.
using Range = std::pair<char32_t, char32_t>;
using RangeSet = std::vector<Range>;

constexpr char32_t kMaxUnit = 0xFFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kSurrogateStandIn = 0x100000;
// Above every code point an automaton subject holds (see
// automaton_code_point()).
constexpr char32_t kNeverInSubject = 0x10FFFF;
constexpr unsigned long kMaxRepeat = 65535;   // the backtracking engine's
constexpr unsigned long kMaxAutomatonRepeat = 1000;  // RE2's
constexpr int kMaxNesting = 250;

// The set of "\s": exactly tab, LF, VT, FF, CR and space.
const RangeSet kSpaceSet = {{0x09, 0x0D}, {0x20, 0x20}};
const RangeSet kDigitSet = {{'0', '9'}};
const RangeSet kWordSet = {{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}};
const RangeSet kLineBreakSet = {{'\n', '\n'}, {'\r', '\r'}};

// Case under IgnoreCase. The pattern language treats two units as equal
// when their upper-case forms are (a unit whose upper case is not one unit,
// or is ASCII while the unit is not, stands for itself). Both engines fold
// by Unicode case folding instead, which agrees with that everywhere except
// on the units below: each line is a set the engines fold into one, which
// the pattern language splits in two (k and K, but not the Kelvin sign; s
// and S, but not long s; ...).
struct CaseSplit {
  std::u16string_view first, second;
};
const CaseSplit kCaseSplits[] = {
    {u"Kk", u"\u212A"},                  // Kelvin sign
    {u"Ss", u"\u017F"},                  // long s
    {u"\u00C5\u00E5", u"\u212B"},        // Angstrom sign
    {u"\u00DF", u"\u1E9E"},              // sharp s, capital sharp s
    {u"\u0398\u03B8\u03D1", u"\u03F4"},  // theta and its symbols
    {u"\u03A9\u03C9", u"\u2126"},        // Ohm sign
    // Greek letters with a subscript iota, and their title-case forms.
    {u"\u1F80", u"\u1F88"}, {u"\u1F81", u"\u1F89"}, {u"\u1F82", u"\u1F8A"},
    {u"\u1F83", u"\u1F8B"}, {u"\u1F84", u"\u1F8C"}, {u"\u1F85", u"\u1F8D"},
    {u"\u1F86", u"\u1F8E"}, {u"\u1F87", u"\u1F8F"}, {u"\u1F90", u"\u1F98"},
    {u"\u1F91", u"\u1F99"}, {u"\u1F92", u"\u1F9A"}, {u"\u1F93", u"\u1F9B"},
    {u"\u1F94", u"\u1F9C"}, {u"\u1F95", u"\u1F9D"}, {u"\u1F96", u"\u1F9E"},
    {u"\u1F97", u"\u1F9F"}, {u"\u1FA0", u"\u1FA8"}, {u"\u1FA1", u"\u1FA9"},
    {u"\u1FA2", u"\u1FAA"}, {u"\u1FA3", u"\u1FAB"}, {u"\u1FA4", u"\u1FAC"},
    {u"\u1FA5", u"\u1FAD"}, {u"\u1FA6", u"\u1FAE"}, {u"\u1FA7", u"\u1FAF"},
    {u"\u1FB3", u"\u1FBC"}, {u"\u1FC3", u"\u1FCC"}, {u"\u1FF3", u"\u1FFC"},
};

RangeSet normalised(RangeSet set) {
  std::sort(set.begin(), set.end());
  RangeSet out;
  for (const Range& r : set) {
    if (!out.empty() && r.first <= out.back().second + 1) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

RangeSet complement(const RangeSet& set) {
  RangeSet out;
  char32_t next = 0;
  for (const Range& r : normalised(set)) {
    if (r.first > next) out.push_back({next, r.first - 1});
    next = r.second + 1;
  }
  if (next <= kMaxUnit) out.push_back({next, kMaxUnit});
  return out;
}

RangeSet intersection(const RangeSet& a, const RangeSet& b) {
  RangeSet out;
  for (const Range& x : normalised(a)) {
    for (const Range& y : normalised(b)) {
      const char32_t lo = std::max(x.first, y.first);
      const char32_t hi = std::min(x.second, y.second);
      if (lo <= hi) out.push_back({lo, hi});
    }
  }
  return out;
}

RangeSet difference(const RangeSet& a, const RangeSet& b) {
  return intersection(a, complement(b));
}

RangeSet united(RangeSet a, const RangeSet& b) {
  a.insert(a.end(), b.begin(), b.end());
  return normalised(a);
}

RangeSet units_of(std::u16string_view units) {
  RangeSet out;
  for (char16_t unit : units) out.push_back({unit, unit});
  return normalised(out);
}

bool meets(const RangeSet& a, const RangeSet& b) {
  return !intersection(a, b).empty();
}

// How `set` meets the splits of kCaseSplits under IgnoreCase. `one_sided`:
// the units of every split that `set` meets on one side only, where the
// engines' folding and the pattern language differ; `equal`: those of them
// the pattern language counts as equal to a unit of `set`. Where `set`
// meets both sides of a split, or neither, the engines are right.
struct CaseSides {
  RangeSet one_sided, equal;
};

CaseSides case_sides(const RangeSet& set) {
  CaseSides out;
  for (const CaseSplit& split : kCaseSplits) {
    const RangeSet first = units_of(split.first);
    const RangeSet second = units_of(split.second);
    const bool meets_first = meets(set, first);
    if (meets_first == meets(set, second)) continue;
    out.one_sided = united(united(out.one_sided, first), second);
    out.equal = united(out.equal, meets_first ? first : second);
  }
  return out;
}

std::string hex_escape(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "\\x{%x}", static_cast<unsigned>(c));
  return buffer;
}

bool is_plain(char32_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
         (c >= 'a' && c <= 'z');
}

std::string literal_text(char32_t c) {
  return is_plain(c) ? std::string(1, static_cast<char>(c)) : hex_escape(c);
}

// The ranges of `set` as the automaton sees them: surrogate units moved to
// their stand-ins in plane 16.
RangeSet automaton_ranges(const RangeSet& set) {
  RangeSet out;
  for (const Range& r : set) {
    char32_t lo = r.first, hi = r.second;
    if (lo < kSurrogateFirst) {
      out.push_back({lo, std::min<char32_t>(hi, kSurrogateFirst - 1)});
    }
    if (hi >= kSurrogateFirst && lo <= kSurrogateLast) {
      char32_t a = std::max(lo, kSurrogateFirst);
      char32_t b = std::min(hi, kSurrogateLast);
      out.push_back({a - kSurrogateFirst + kSurrogateStandIn,
                     b - kSurrogateFirst + kSurrogateStandIn});
    }
    if (hi > kSurrogateLast) {
      out.push_back({std::max<char32_t>(lo, kSurrogateLast + 1), hi});
    }
  }
  return out;
}

std::string range_list(const RangeSet& set) {
  std::string out;
  for (const Range& r : set) {
    out += hex_escape(r.first);
    if (r.second != r.first) out += "-" + hex_escape(r.second);
  }
  return out;
}

bool is_hex(char16_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

int hex_value(char16_t c) {
  if (c <= '9') return c - '0';
  return (c | 0x20) - 'a' + 10;
}

bool is_digit(char16_t c) { return c >= '0' && c <= '9'; }

bool is_letter(char16_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// One parse of a pattern, writing both forms as it goes.
class Translator {
 public:
  Translator(std::u16string_view pattern, const ExpressionOptions& options)
      : p_(pattern), options_(options) {}

  std::optional<TranslatedPattern> run() {
    out_.group_count = count_groups();
    bool nullable;
    if (!disjunction(0, nullable) || i_ != p_.size()) return std::nullopt;
    if (!automaton_ok_) out_.automaton.reset();
    return std::move(out_);
  }

 private:
  // A class escape or class: a set of units, possibly negated.
  struct ClassItem {
    RangeSet set;
    bool is_set = false;  // from \d, \s, \w and their negations
  };

  bool at_end() const { return i_ >= p_.size(); }
  char16_t peek(size_t ahead = 0) const {
    return i_ + ahead < p_.size() ? p_[i_ + ahead] : 0;
  }
  bool has(size_t ahead) const { return i_ + ahead < p_.size(); }

  void emit(std::string_view both) { emit(both, both); }
  void emit(std::string_view backtracking, std::string_view automaton) {
    for (char c : backtracking) out_.backtracking.push_back(c);
    out_.automaton->append(automaton);
  }

  // Capturing groups, counted before the parse so that "\N" can tell a
  // backreference from an octal escape.
  int count_groups() const {
    int count = 0;
    for (size_t i = 0; i < p_.size(); ++i) {
      if (p_[i] == '\\') {
        ++i;
      } else if (p_[i] == '[') {
        ++i;
        if (i < p_.size() && p_[i] == '^') ++i;
        if (i < p_.size() && p_[i] == ']') continue;  // "[]" or "[^]"
        while (i < p_.size() && p_[i] != ']') {
          if (p_[i] == '\\') ++i;
          ++i;
        }
      } else if (p_[i] == '(' && (i + 1 >= p_.size() || p_[i + 1] != '?')) {
        ++count;
      }
    }
    return count;
  }

  // Each parse routine also tells whether what it read can match the empty
  // text (`nullable`).
  bool disjunction(int depth, bool& nullable) {
    if (depth > kMaxNesting) return false;
    if (!alternative(depth, nullable)) return false;
    bool alternatives = false;
    while (!at_end() && peek() == '|') {
      ++i_;
      emit("|");
      alternatives = true;
      bool other;
      if (!alternative(depth, other)) return false;
      nullable = nullable || other;
    }
    if (alternatives && nullable) out_.nullable_alternative = true;
    return true;
  }

  bool alternative(int depth, bool& nullable) {
    nullable = true;
    while (!at_end() && peek() != '|' && peek() != ')') {
      bool term_nullable;
      if (!term(depth, term_nullable)) return false;
      nullable = nullable && term_nullable;
    }
    return true;
  }

  bool term(int depth, bool& nullable) {
    nullable = true;
    char16_t c = peek();
    if (c == '^' || c == '$') {
      ++i_;
      anchor(c == '^');
      return !quantifier_follows();
    }
    if (c == '\\' && (peek(1) == 'b' || peek(1) == 'B')) {
      i_ += 2;
      word_boundary(p_[i_ - 1] == 'b');
      return !quantifier_follows();
    }
    const std::size_t atom_start = out_.backtracking.size();
    if (!atom(depth, nullable)) return false;
    return quantifier(nullable, atom_start);
  }

  void anchor(bool start) {
    if (options_.multiline) out_.line_anchors = true;
    if (start) {
      if (options_.multiline) {
        emit("(?:\\A|(?<=[\\n\\r]))", "(?m:^)");
      } else {
        emit("\\A");
      }
    } else {
      if (options_.multiline) {
        emit("(?![^\\n\\r])", "(?m:$)");
      } else {
        emit("\\z");
      }
    }
  }

  void word_boundary(bool boundary) {
    static const char kWord[] = "[0-9A-Za-z_]";
    std::string at = std::string("(?-i:(?:(?<=") + kWord + ")(?!" + kWord +
                     ")|(?<!" + kWord + ")(?=" + kWord + ")))";
    std::string not_at = std::string("(?-i:(?:(?<=") + kWord + ")(?=" +
                         kWord + ")|(?<!" + kWord + ")(?!" + kWord + ")))";
    emit(boundary ? at : not_at, boundary ? "\\b" : "\\B");
  }

  // Reads a repeat "{n}", "{n,}" or "{n,m}" at the current position without
  // consuming it; false when the text there is not one.
  bool read_braces(size_t& length, unsigned long& min, unsigned long& max,
                   bool& bounded) const {
    size_t j = i_;
    if (j >= p_.size() || p_[j] != '{') return false;
    ++j;
    auto number = [&](unsigned long& value) {
      size_t start = j;
      value = 0;
      while (j < p_.size() && is_digit(p_[j])) {
        value = std::min<unsigned long>(value * 10 + (p_[j] - '0'),
                                        kMaxRepeat + 1);
        ++j;
      }
      return j > start;
    };
    if (!number(min)) return false;
    bounded = true;
    max = min;
    if (j < p_.size() && p_[j] == ',') {
      ++j;
      bounded = number(max);
    }
    if (j >= p_.size() || p_[j] != '}') return false;
    length = j + 1 - i_;
    return true;
  }

  bool quantifier_follows() const {
    char16_t c = peek();
    if (at_end()) return false;
    if (c == '*' || c == '+' || c == '?') return true;
    size_t length;
    unsigned long min, max;
    bool bounded;
    return read_braces(length, min, max, bounded);
  }

  // Reads the quantifier after an atom, if any; the atom's backtracking form
  // begins at `atom_start`. An unbounded repeat of an atom that can match
  // the empty text has no automaton form: each engine ends such a loop by a
  // rule of its own (PCRE2 after an iteration that matched empty, RE2 when
  // a thread comes back to the loop at the same position), and the groups
  // and even the end of the match then differ.
  bool quantifier(bool& nullable, std::size_t atom_start) {
    if (at_end()) return true;
    char16_t c = peek();
    std::string text;
    bool unbounded = false;
    unsigned long min = 1;
    if (c == '*' || c == '+' || c == '?') {
      ++i_;
      text = std::string(1, static_cast<char>(c));
      unbounded = c != '?';
      min = c == '+' ? 1 : 0;
    } else {
      size_t length;
      unsigned long max;
      bool bounded;
      if (!read_braces(length, min, max, bounded)) return true;
      unbounded = !bounded;
      if (min > kMaxRepeat || (bounded && max > kMaxRepeat)) return false;
      if (bounded && max < min) return false;
      if (min > kMaxAutomatonRepeat || (bounded && max > kMaxAutomatonRepeat)) {
        automaton_ok_ = false;
      }
      i_ += length;
      text = "{" + std::to_string(min) + (bounded && max == min ? "" : ",") +
             (bounded && max != min ? std::to_string(max) : "") + "}";
    }
    if (!at_end() && peek() == '?') {
      ++i_;
      text += "?";
    }
    if (unbounded && nullable) automaton_ok_ = false;
    if (min == 0) nullable = true;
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

  bool atom(int depth, bool& nullable) {
    nullable = false;
    char16_t c = peek();
    switch (c) {
      case '(':
        return group(depth, nullable);
      case '[':
        return character_class();
      case '.':
        ++i_;
        emit_set(kLineBreakSet, true);
        return true;
      case '\\':
        return atom_escape(nullable);
      case '*':
      case '+':
      case '?':
        return false;  // nothing to repeat
      case ')':
        return false;
      case '{':
        if (quantifier_follows()) return false;
        break;
      default:
        break;
    }
    ++i_;
    emit_literal(c);
    return true;
  }

  bool group(int depth, bool& nullable) {
    ++i_;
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
      i_ += 2;
    } else {
      ++captures_;
      emit("(");
    }
    if (!disjunction(depth + 1, nullable)) return false;
    if (at_end() || peek() != ')') return false;
    ++i_;
    emit(")");
    if (look_ahead) nullable = true;
    return true;
  }

  void emit_literal(char32_t c) {
    if (options_.ignore_case) {
      const CaseSides sides = case_sides({{c, c}});
      if (!sides.equal.empty()) {
        // Written out with the units the pattern language counts as equal.
        emit("(?-i:" + class_text(sides.equal, false, false) + ")",
             "(?-i:" + class_text(sides.equal, false, true) + ")");
        return;
      }
    }
    std::string automaton = literal_text(automaton_code_point(c));
    emit(literal_text(c), automaton);
  }

  // A built-in set outside a class: kept apart from case folding, so that
  // "\w" stays the ASCII word characters under IgnoreCase too.
  void emit_set(const RangeSet& set, bool negated) {
    bool fence = options_.ignore_case;
    std::string back = class_text(set, negated, false);
    std::string automaton = class_text(set, negated, true);
    if (fence) {
      back = "(?-i:" + back + ")";
      automaton = "(?-i:" + automaton + ")";
    }
    emit(back, automaton);
  }

  static std::string class_text(const RangeSet& set, bool negated,
                                bool for_automaton) {
    RangeSet ranges = normalised(set);
    if (ranges.empty()) {
      if (for_automaton) {
        return negated ? "[\\x{0}-\\x{10ffff}]" : "[^\\x{0}-\\x{10ffff}]";
      }
      return negated ? "[\\x{0}-\\x{ffff}]" : "(?!)";
    }
    if (for_automaton) {
      ranges = automaton_ranges(ranges);
      // RE2 reads a class of exactly one ASCII letter in both cases as that
      // letter with case folded, and folds it by Unicode once it merges it
      // with a neighbouring alternative ("[Kk]|x" then matches the Kelvin
      // sign). A code point that no subject holds keeps it a class.
      if (ranges.size() == 2 && ranges[0].first == ranges[0].second &&
          ranges[1].first == ranges[1].second &&
          ranges[0].first + 0x20 == ranges[1].first &&
          is_letter(static_cast<char16_t>(ranges[0].first))) {
        ranges.push_back({kNeverInSubject, kNeverInSubject});
      }
    }
    return std::string("[") + (negated ? "^" : "") + range_list(ranges) + "]";
  }

  // Reads "\N..." (first digit 1-9) outside a class: a backreference when N
  // names a group of the pattern, otherwise a legacy octal escape or the
  // digit itself.
  bool decimal_escape(bool& nullable) {
    size_t j = i_;
    unsigned long value = 0;
    while (j < p_.size() && is_digit(p_[j])) {
      value = std::min<unsigned long>(value * 10 + (p_[j] - '0'), 100000);
      ++j;
    }
    if (value <= static_cast<unsigned long>(out_.group_count)) {
      i_ = j;
      automaton_ok_ = false;
      nullable = true;  // the group may have matched the empty text
      std::string text = "(?:\\g{" + std::to_string(value) + "})";
      emit(text);
      return true;
    }
    emit_literal(octal_or_digit());
    return true;
  }

  // A legacy octal escape of up to three digits (value at most 0377) or, for
  // 8 and 9, the digit itself.
  char32_t octal_or_digit() {
    char16_t first = peek();
    if (first == '8' || first == '9') {
      ++i_;
      return first;
    }
    char32_t value = 0;
    int digits = 0;
    while (digits < 3 && !at_end() && peek() >= '0' && peek() <= '7' &&
           value * 8 + (peek() - '0') <= 0377) {
      value = value * 8 + (peek() - '0');
      ++i_;
      ++digits;
    }
    return value;
  }

  // Character escapes shared by atoms and classes: \f \n \r \t \v \cX \xHH
  // \uHHHH and identity escapes. `i_` stands after the backslash.
  char32_t character_escape() {
    char16_t c = peek();
    ++i_;
    switch (c) {
      case 'f': return 0x0C;
      case 'n': return 0x0A;
      case 'r': return 0x0D;
      case 't': return 0x09;
      case 'v': return 0x0B;
      case 'c':
        if (!at_end() && is_letter(peek())) return p_[i_++] % 32;
        --i_;  // a lone "\c" is a backslash; the c follows as itself
        return '\\';
      case 'x':
        if (has(1) && is_hex(peek()) && is_hex(peek(1))) {
          char32_t v = hex_value(peek()) * 16 + hex_value(peek(1));
          i_ += 2;
          return v;
        }
        return 'x';
      case 'u':
        if (has(3) && is_hex(peek()) && is_hex(peek(1)) && is_hex(peek(2)) &&
            is_hex(peek(3))) {
          char32_t v = 0;
          for (int k = 0; k < 4; ++k) v = v * 16 + hex_value(p_[i_ + k]);
          i_ += 4;
          return v;
        }
        return 'u';
      default:
        return c;
    }
  }

  // A built-in set escape (d D s S w W) at `c`, or false.
  static bool set_escape(char16_t c, RangeSet& set, bool& negated) {
    switch (c) {
      case 'd': case 'D': set = kDigitSet; break;
      case 's': case 'S': set = kSpaceSet; break;
      case 'w': case 'W': set = kWordSet; break;
      default: return false;
    }
    negated = (c == 'D' || c == 'S' || c == 'W');
    return true;
  }

  bool atom_escape(bool& nullable) {
    ++i_;  // the backslash
    if (at_end()) return false;
    char16_t c = peek();
    RangeSet set;
    bool negated;
    if (set_escape(c, set, negated)) {
      ++i_;
      emit_set(set, negated);
      return true;
    }
    if (c >= '1' && c <= '9') return decimal_escape(nullable);
    if (c == '0') {
      emit_literal(octal_or_digit());
      return true;
    }
    emit_literal(character_escape());
    return true;
  }

  // One atom of a class; false on a pattern error.
  bool class_atom(ClassItem& item) {
    if (at_end()) return false;
    char16_t c = peek();
    if (c != '\\') {
      ++i_;
      item.set = {{c, c}};
      return true;
    }
    ++i_;
    if (at_end()) return false;
    c = peek();
    bool negated;
    if (set_escape(c, item.set, negated)) {
      ++i_;
      if (negated) item.set = complement(item.set);
      item.is_set = true;
      return true;
    }
    char32_t unit;
    if (c == 'b') {
      ++i_;
      unit = 0x08;
    } else if (is_digit(c)) {
      unit = octal_or_digit();
    } else {
      unit = character_escape();
    }
    item.set = {{unit, unit}};
    return true;
  }

  bool character_class() {
    ++i_;
    bool negated = false;
    if (peek() == '^' && !at_end()) {
      negated = true;
      ++i_;
    }
    RangeSet set;
    while (true) {
      if (at_end()) return false;
      if (peek() == ']') break;
      ClassItem first;
      if (!class_atom(first)) return false;
      if (peek() == '-' && has(1) && peek(1) != ']') {
        ++i_;
        ClassItem last;
        if (!class_atom(last)) return false;
        if (first.is_set || last.is_set) {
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
    ++i_;  // the closing bracket
    if (options_.ignore_case) {
      const CaseSides sides = case_sides(set);
      if (!sides.one_sided.empty()) {
        emit_folded_class(set, negated, sides);
        return true;
      }
    }
    emit(class_text(set, negated, false), class_text(set, negated, true));
    return true;
  }

  // A class under IgnoreCase that meets some of kCaseSplits on one side
  // only: the engines fold the rest of it, and the units of those splits go
  // in a part of their own that is not folded, the pattern language's
  // partners of the class's units (of a negated class, the others).
  void emit_folded_class(const RangeSet& set, bool negated,
                         const CaseSides& sides) {
    const RangeSet folded = difference(set, sides.one_sided);
    const RangeSet engines =
        negated ? united(folded, sides.one_sided) : folded;
    const RangeSet apart =
        negated ? difference(sides.one_sided, sides.equal) : sides.equal;
    if (!negated && engines.empty()) {
      emit("(?-i:" + class_text(apart, false, false) + ")",
           "(?-i:" + class_text(apart, false, true) + ")");
      return;
    }
    std::string back = "(?:" + class_text(engines, negated, false);
    std::string automaton = "(?:" + class_text(engines, negated, true);
    if (!apart.empty()) {
      back += "|(?-i:" + class_text(apart, false, false) + ")";
      automaton += "|(?-i:" + class_text(apart, false, true) + ")";
    }
    emit(back + ")", automaton + ")");
  }

  std::u16string_view p_;
  ExpressionOptions options_;
  size_t i_ = 0;
  bool automaton_ok_ = true;
  int captures_ = 0;  // capturing groups read so far
  TranslatedPattern out_{u"", std::string(), false, false, 0};
};

}  // namespace

std::optional<TranslatedPattern> translate_pattern(
    std::u16string_view pattern, const ExpressionOptions& options) {
  return Translator(pattern, options).run();
}

unsigned backtracking_options(const ExpressionOptions& options,
                              const TranslatedPattern& pattern) {
  unsigned flags = PCRE2_MATCH_UNSET_BACKREF | PCRE2_NEVER_BACKSLASH_C;
  if (pattern.nullable_alternative) flags |= PCRE2_NO_START_OPTIMIZE;
  // Case folding by Unicode simple case folding, as the automaton does; in
  // 16-bit mode without UCP PCRE2 folds only ASCII.
  if (options.ignore_case) flags |= PCRE2_CASELESS | PCRE2_UCP;
  return flags;
}

char32_t automaton_code_point(char16_t unit) {
  if (unit >= kSurrogateFirst && unit <= kSurrogateLast) {
    return unit - kSurrogateFirst + kSurrogateStandIn;
  }
  return unit;
}

}  // namespace zelvora
