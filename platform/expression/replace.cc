/*
 * Builds the text that stands for each match from a replacement template, then splices those texts
 * into the subject. expand_replacement walks the template once, turning each "$" form into the
 * text it names. group_reference settles which digits after "$" name a group. replace_matches
 * copies the subject between matches and puts each match's expansion in its place.
 */
#include "platform/expression/replace.h"

namespace zelvora {

namespace {

bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string_view span_text(std::u16string_view subject, MatchSpan span) {
  // A group that took no part has start -1, so it yields empty text rather than a substring at a
  // wrapped offset.
  if (!span.took_part()) return {};
  return subject.substr(span.start, span.length);
}

// Reads a group number after "$" at `at`; 0 when there is none. `used` gets
// the number of digits taken.
int group_reference(std::u16string_view text, std::size_t at, int groups,
                    std::size_t& used) {
  // With two groups, "$12" tries 12 first, which is out of range, so it takes group 1 with used 1
  // and leaves "2" as literal text. "$0" returns 0, so the "$" stays.
  if (at >= text.size() || !is_digit(text[at])) return 0;
  int one = text[at] - u'0';
  if (at + 1 < text.size() && is_digit(text[at + 1])) {
    int two = one * 10 + (text[at + 1] - u'0');
    if (two >= 1 && two <= groups) {
      used = 2;
      return two;
    }
  }
  if (one >= 1 && one <= groups) {
    used = 1;
    return one;
  }
  return 0;
}

}  // namespace

std::u16string expand_replacement(std::u16string_view subject,
                                  const ExpressionMatch& match,
                                  std::u16string_view replacement) {
  std::u16string out;
  const int groups = static_cast<int>(match.groups.size());
  const std::size_t end = match.whole.start + match.whole.length;
  for (std::size_t i = 0; i < replacement.size(); ++i) {
    char16_t c = replacement[i];
    // A "$" at the very end of the template has nothing after it and is copied as is.
    if (c != u'$' || i + 1 >= replacement.size()) {
      out.push_back(c);
      continue;
    }
    char16_t next = replacement[i + 1];
    std::size_t used = 0;
    if (next == u'$') {
      out.push_back(u'$');
      ++i;
    } else if (next == u'&') {
      out.append(span_text(subject, match.whole));
      ++i;
    } else if (next == u'`') {
      out.append(subject.substr(0, match.whole.start));
      ++i;
    } else if (next == u'\'') {
      out.append(subject.substr(end));
      ++i;
    } else if (int g = group_reference(replacement, i + 1, groups, used)) {
      out.append(span_text(subject, match.groups[g - 1]));
      i += used;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::u16string replace_matches(std::u16string_view subject,
                               const std::vector<ExpressionMatch>& matches,
                               std::u16string_view replacement) {
  std::u16string out;
  std::size_t kept = 0;
  for (const ExpressionMatch& match : matches) {
    // The matches come in order and do not overlap, so start is never below kept and the length
    // here cannot wrap.
    out.append(subject.substr(kept, match.whole.start - kept));
    out.append(expand_replacement(subject, match, replacement));
    kept = match.whole.start + match.whole.length;
  }
  out.append(subject.substr(kept));
  return out;
}

}  // namespace zelvora
