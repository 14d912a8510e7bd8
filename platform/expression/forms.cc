#include "platform/expression/forms.h"

#include <cstdio>

#include "platform/expression/case_partners.h"
#include "platform/expression/reader.h"
#include "platform/expression/subject.h"

namespace zelvora {

namespace {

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

std::string range_list(const CharSet& set) {
  std::string out;
  for (const CharRange& r : set) {
    out += hex_escape(r.first);
    if (r.second != r.first) out += "-" + hex_escape(r.second);
  }
  return out;
}

// The class of `set` (its complement when `negated`) for one engine.
std::string class_text(const CharSet& set, bool negated, bool for_automaton) {
  CharSet ranges = normalised(set);
  // A class of every unit: PCRE2 reads "[\s\S]" as any unit, an
  // instruction of its own, and a lazy repeat of it runs two to three times
  // as fast as of the same class written as a range.
  const bool every_unit =
      negated ? ranges.empty() : ranges == CharSet{{0, kMaxUnit}};
  if (!for_automaton && every_unit) return "[\\s\\S]";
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
      ranges.push_back({kNeverInAutomatonSubject, kNeverInAutomatonSubject});
    }
  }
  return std::string("[") + (negated ? "^" : "") + range_list(ranges) + "]";
}

// True when PCRE2, reading `set` as a class under case folding, gives it
// the pattern language's meaning only with PCRE2_UCP: the set holds a unit
// above ASCII that may have a case partner outside it. A set that holds
// every unit above ASCII gains nothing from folding them; nor does a split
// of case partners held whole. The only ASCII letters with partners above
// ASCII (k and s) are split partners, which the forms keep out of the
// folded part unless the set holds their whole split.
bool folds_beyond_ascii(const CharSet& set) {
  const CharSet kAboveAscii = {{0x80, kMaxUnit}};
  const CharSet above = intersection(set, kAboveAscii);
  if (above.empty() || above == kAboveAscii) return false;
  return !difference(above, whole_splits_in(set)).empty();
}

// Both forms of class_text(), without regard to case.
Forms plain_class_forms(const CharSet& set, bool negated) {
  return {class_text(set, negated, false), class_text(set, negated, true)};
}

// `forms` with case folding turned off inside.
Forms uncased(const Forms& forms) {
  return {"(?-i:" + forms.backtracking + ")",
          "(?-i:" + forms.automaton + ")"};
}

// A class under IgnoreCase that meets some split case partners on one side
// only: the engines fold the rest of it, and the units of those splits go
// in a part of their own that is not folded, the pattern language's
// partners of the class's units (of a negated class, the others).
Forms folded_class_forms(const CharSet& set, bool negated,
                         const CaseSides& sides) {
  const CharSet folded = difference(set, sides.one_sided);
  const CharSet engines = negated ? united(folded, sides.one_sided) : folded;
  const CharSet apart =
      negated ? difference(sides.one_sided, sides.equal) : sides.equal;
  if (!negated && engines.empty()) {
    return uncased(plain_class_forms(apart, false));
  }
  Forms out = plain_class_forms(engines, negated);
  out.folds_beyond_ascii = folds_beyond_ascii(engines);
  out.backtracking = "(?:" + out.backtracking;
  out.automaton = "(?:" + out.automaton;
  if (!apart.empty()) {
    const Forms part = uncased(plain_class_forms(apart, false));
    out.backtracking += "|" + part.backtracking;
    out.automaton += "|" + part.automaton;
  }
  out.backtracking += ")";
  out.automaton += ")";
  return out;
}

}  // namespace

Forms literal_forms(char32_t c, bool ignore_case) {
  if (ignore_case) {
    const CaseSides sides = case_sides({{c, c}});
    // Written out with the units the pattern language counts as equal.
    if (!sides.equal.empty()) {
      return uncased(plain_class_forms(sides.equal, false));
    }
  }
  return {literal_text(c), literal_text(automaton_code_point(c)),
          ignore_case && c >= 0x80};
}

Forms class_forms(const CharSet& set, bool negated, bool ignore_case) {
  if (ignore_case) {
    const CaseSides sides = case_sides(set);
    if (!sides.one_sided.empty()) {
      return folded_class_forms(set, negated, sides);
    }
  }
  Forms out = plain_class_forms(set, negated);
  out.folds_beyond_ascii = ignore_case && folds_beyond_ascii(set);
  return out;
}

Forms builtin_set_forms(const CharSet& set, bool negated, bool ignore_case) {
  const Forms forms = plain_class_forms(set, negated);
  return ignore_case ? uncased(forms) : forms;
}

Forms anchor_forms(bool start, bool multiline) {
  if (start) {
    if (multiline) return {"(?:\\A|(?<=[\\n\\r]))", "(?m:^)"};
    return {"\\A", "\\A"};
  }
  if (multiline) return {"(?![^\\n\\r])", "(?m:$)"};
  return {"\\z", "\\z"};
}

Forms word_boundary_forms(bool boundary) {
  static const char kWord[] = "[0-9A-Za-z_]";
  if (boundary) {
    return {std::string("(?-i:(?:(?<=") + kWord + ")(?!" + kWord + ")|(?<!" +
                kWord + ")(?=" + kWord + ")))",
            "\\b"};
  }
  return {std::string("(?-i:(?:(?<=") + kWord + ")(?=" + kWord + ")|(?<!" +
              kWord + ")(?!" + kWord + ")))",
          "\\B"};
}

}  // namespace zelvora
