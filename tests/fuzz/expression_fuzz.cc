// Fuzzes the expression engine with patterns drawn from the whole pattern
// language (alternatives, groups of every kind, classes with ranges and
// built-in sets, escapes, anchors, word boundaries, backreferences, every
// quantifier, greedy and lazy) under every combination of options, on short
// subjects built from units that exercise case, line breaks, words and
// surrogates. For every pattern that has an automaton form, a run on PCRE2
// alone (JIT and interpreter), one on RE2 from the start and one moved to
// RE2 after its first match must list the same matches and groups. For
// every other pattern the JIT and the interpreter must agree.
//
// An input that begins with "R" is read as text instead, for regression
// inputs a person can read: "R" then the options (any of "i", "m", "g"),
// a space, the pattern, a tab and the subject, all UTF-8.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/expression/engine.h"
#include "tests/fuzz/fuzz_support.h"

namespace zelvora {
namespace {

// Units the patterns and subjects are made of: ASCII letters and digits
// (k and s have case partners outside ASCII), those partners (Kelvin sign,
// long s), other letters with case, a CJK character, a surrogate pair half,
// white space and line breaks.
constexpr char16_t kUnits[] = {u'a',    u'b',    u'x',    u'k',    u'K',
                               u's',    u'S',    u'_',    u'9',    u' ',
                               u'\n',   u'\r',   u'\t',   0x212A,  0x017F,
                               0x00E9,  0x00DF,  0x1E9E,  0x00E5,  0x212B,
                               0x03C9,  0x2126,  0x4E2D,  0xD83D,  0xDE00,
                               u'-',    u'<',    u'"'};

char16_t pick_unit(FuzzedDataProvider& data) {
  return kUnits[data.ConsumeIntegralInRange<std::size_t>(
      0, std::size(kUnits) - 1)];
}

// A unit as the pattern language writes it: itself, or an escape.
std::u16string unit_text(char16_t unit, bool in_class) {
  static const std::u16string_view kSpecial = u"\\^$.|?*+()[]{}-/";
  if (unit == u'\n') return u"\\n";
  if (unit == u'\r') return u"\\r";
  if (unit == u'\t') return u"\\t";
  if (unit >= 0x80) {
    static const char kHex[] = "0123456789abcdef";
    std::u16string text = u"\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
      text += static_cast<char16_t>(kHex[(unit >> shift) & 0xF]);
    }
    return text;
  }
  if (kSpecial.find(unit) != kSpecial.npos && (in_class || unit != u'-')) {
    return u"\\" + std::u16string(1, unit);
  }
  return std::u16string(1, unit);
}

class PatternMaker {
 public:
  explicit PatternMaker(FuzzedDataProvider& data) : data_(data) {}

  std::u16string make() { return disjunction(0); }

 private:
  std::u16string disjunction(int depth) {
    std::u16string out = alternative(depth);
    while (data_.remaining_bytes() > 0 && data_.ConsumeIntegralInRange(0, 5) == 0) {
      out += u"|" + alternative(depth);
    }
    return out;
  }

  std::u16string alternative(int depth) {
    std::u16string out;
    const int terms = data_.ConsumeIntegralInRange(0, 4);
    for (int i = 0; i < terms && data_.remaining_bytes() > 0; ++i) {
      out += term(depth);
    }
    return out;
  }

  std::u16string term(int depth) {
    switch (data_.ConsumeIntegralInRange(0, 11)) {
      case 0: {
        static const char16_t* const kAssertions[] = {u"^", u"$", u"\\b",
                                                      u"\\B"};
        return kAssertions[data_.ConsumeIntegralInRange(0, 3)];
      }
      case 1:
        if (depth < 3) {
          static const char16_t* const kOpenings[] = {u"(?:", u"(", u"(?=",
                                                      u"(?!"};
          ++groups_;
          std::u16string group = kOpenings[data_.ConsumeIntegralInRange(0, 3)];
          return group + disjunction(depth + 1) + u")" + quantifier();
        }
        [[fallthrough]];
      case 2:
        return u"." + quantifier();
      case 3:
        return character_class() + quantifier();
      case 4: {
        static const char16_t* const kSets[] = {u"\\w", u"\\W", u"\\d",
                                                u"\\D", u"\\s", u"\\S"};
        return std::u16string(kSets[data_.ConsumeIntegralInRange(0, 5)]) +
               quantifier();
      }
      case 5:
        if (groups_ > 0) {
          return u"\\" +
                 std::u16string(1, static_cast<char16_t>(
                                       u'1' + data_.ConsumeIntegralInRange(
                                                  0, std::min(groups_, 3) - 1))) +
                 quantifier();
        }
        [[fallthrough]];
      default:
        return unit_text(pick_unit(data_), false) + quantifier();
    }
  }

  std::u16string quantifier() {
    std::u16string out;
    switch (data_.ConsumeIntegralInRange(0, 9)) {
      case 0: out = u"*"; break;
      case 1: out = u"+"; break;
      case 2: out = u"?"; break;
      case 3: {
        const int min = data_.ConsumeIntegralInRange(0, 3);
        const std::u16string low(1, static_cast<char16_t>(u'0' + min));
        switch (data_.ConsumeIntegralInRange(0, 2)) {
          case 0: out = u"{" + low + u"}"; break;
          case 1: out = u"{" + low + u",}"; break;
          default:
            out = u"{" + low + u"," +
                  std::u16string(1, static_cast<char16_t>(
                                        u'0' + min +
                                        data_.ConsumeIntegralInRange(0, 2))) +
                  u"}";
        }
        break;
      }
      default:
        return out;
    }
    if (data_.ConsumeBool()) out += u"?";
    return out;
  }

  std::u16string character_class() {
    std::u16string out = data_.ConsumeBool() ? u"[^" : u"[";
    const int items = data_.ConsumeIntegralInRange(1, 3);
    for (int i = 0; i < items; ++i) {
      switch (data_.ConsumeIntegralInRange(0, 3)) {
        case 0: {
          static const char16_t* const kSets[] = {u"\\w", u"\\W", u"\\d",
                                                  u"\\D", u"\\s", u"\\S"};
          out += kSets[data_.ConsumeIntegralInRange(0, 5)];
          break;
        }
        case 1: {
          char16_t low = pick_unit(data_), high = pick_unit(data_);
          if (low > high) std::swap(low, high);
          out += unit_text(low, true) + u"-" + unit_text(high, true);
          break;
        }
        default:
          out += unit_text(pick_unit(data_), true);
      }
    }
    return out + u"]";
  }

  FuzzedDataProvider& data_;
  int groups_ = 0;
};

struct Case {
  std::u16string pattern, subject;
  ExpressionOptions options;
};

std::u16string from_utf8(std::string_view text) {
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char lead = text[i];
    char32_t c = lead;
    std::size_t length = 1;
    if (lead >= 0xF0 && i + 3 < text.size()) {
      c = ((lead & 0x07) << 18) | ((text[i + 1] & 0x3F) << 12) |
          ((text[i + 2] & 0x3F) << 6) | (text[i + 3] & 0x3F);
      length = 4;
    } else if (lead >= 0xE0 && i + 2 < text.size()) {
      c = ((lead & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) |
          (text[i + 2] & 0x3F);
      length = 3;
    } else if (lead >= 0xC0 && i + 1 < text.size()) {
      c = ((lead & 0x1F) << 6) | (text[i + 1] & 0x3F);
      length = 2;
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

Case read_text_case(std::string_view text) {
  Case c;
  const std::size_t space = text.find(' ');
  const std::string_view options = text.substr(0, space);
  c.options = {options.find('i') != options.npos,
               options.find('m') != options.npos,
               options.find('g') != options.npos};
  if (space == text.npos) return c;
  text.remove_prefix(space + 1);
  const std::size_t tab = text.find('\t');
  c.pattern = from_utf8(text.substr(0, tab));
  if (tab != text.npos) c.subject = from_utf8(text.substr(tab + 1));
  return c;
}

Case make_case(FuzzedDataProvider& data) {
  Case c;
  c.options = {data.ConsumeBool(), data.ConsumeBool(), data.ConsumeBool()};
  const std::size_t length = data.ConsumeIntegralInRange(0, 24);
  for (std::size_t i = 0; i < length; ++i) c.subject += pick_unit(data);
  c.pattern = PatternMaker(data).make();
  return c;
}

// Units outside printable ASCII as \uXXXX, for the report of a failure.
std::string printable(const std::u16string& text) {
  std::string out;
  for (char16_t unit : text) {
    if (unit >= 0x20 && unit < 0x7F) {
      out += static_cast<char>(unit);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", unsigned{unit});
      out += escape;
    }
  }
  return out;
}

// fuzz_check, telling the case first when the promise is broken.
void expect(bool holds, const Case& c, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "pattern %s on %s, options %s%s%s\n",
                 printable(c.pattern).c_str(), printable(c.subject).c_str(),
                 c.options.ignore_case ? "i" : "",
                 c.options.multiline ? "m" : "", c.options.global ? "g" : "");
  }
  fuzz_check(holds, what);
}

void check(const Case& c) {
  const auto expression = Expression::compile(c.pattern, c.options);
  if (!expression) return;
  // A pattern without automaton form may backtrack for long on a subject
  // this short only when it is hostile; such a run may fail, quickly.
  RunSettings backtracking;
  backtracking.give_up_seconds = 0.2;
  RunSettings interpreter = backtracking;
  interpreter.use_jit = false;
  const RunResult jit = expression->run(c.subject, backtracking);
  const RunResult interpreted = expression->run(c.subject, interpreter);
  // Under IgnoreCase PCRE2's JIT compares a backreference by simple case
  // pairs and its interpreter by whole folding sets (the Kelvin sign equals
  // K only there); the engine runs the JIT and leaves the interpreter to a
  // search that outgrows the JIT's stack.
  const bool folded_backreference =
      c.options.ignore_case &&
      expression->translation().backtracking.find(u"\\g{") !=
          std::u16string::npos;
  if (!expression->has_automaton()) {
    if (jit.ok && interpreted.ok && !folded_backreference) {
      expect(jit.spans == interpreted.spans, c,
                 "the JIT and the interpreter list the same matches");
    }
    return;
  }
  // The automaton form knows only LF as a line break for multi-line
  // anchors; on a subject with CR the run stays on PCRE2.
  std::u16string subject = c.subject;
  if (expression->translation().line_anchors) std::erase(subject, u'\r');
  const RunResult alone = expression->run(subject);
  RunSettings from_start;
  from_start.automaton_from_start = true;
  RunSettings after_first;
  after_first.automaton_after_matches = 1;
  const RunResult automaton = expression->run(subject, from_start);
  const RunResult switched = expression->run(subject, after_first);
  expect(alone.ok && automaton.ok && switched.ok, c,
             "every run of a pattern with an automaton form finishes");
  expect(automaton.report.final_engine == EngineKind::kAutomaton, c,
             "a run asked to start on RE2 runs there");
  const std::vector<MatchSpan>& expected = alone.spans;
  expect(automaton.spans == expected, c,
             "RE2 from the start lists what PCRE2 lists");
  expect(switched.spans == expected, c,
             "a run moved to RE2 after its first match lists what PCRE2 "
             "lists");
  if (subject == c.subject) {
    expect(jit.ok && interpreted.ok && jit.spans == expected &&
                   interpreted.spans == expected,
           c, "the JIT and the interpreter list what the run lists");
  }
}

}  // namespace
}  // namespace zelvora

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes,
                                      std::size_t size) {
  using namespace zelvora;
  if (size > 0 && bytes[0] == 'R') {
    check(read_text_case(std::string_view(
        reinterpret_cast<const char*>(bytes) + 1, size - 1)));
    return 0;
  }
  FuzzedDataProvider data(bytes, size);
  check(make_case(data));
  return 0;
}
