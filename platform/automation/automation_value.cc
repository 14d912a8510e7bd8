/*
 * Implements the coercions of AutomationValue: each to_ method converts the held variant to the
 * kind asked for and reports through an optional ok flag, set by the fail and succeed helpers.
 * Several coercions build on one another: to_integer and to_boolean go through to_real; to_string
 * and the const to_bytes go through to_text; to_shared_string goes through to_string. Text is
 * decoded from GBK into UTF-16 on the way in and encoded back on the way out. Numbers print in
 * shortest form, and only plain decimal strings parse. SharedBytes::take and the rvalue to_bytes
 * move a byte buffer out when nothing else shares it.
 */
#include "platform/automation/automation_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/codepage/codepage.h"
#include "values/case_fold.h"

namespace zelvora {

namespace {

std::string number_text(double number) {
  // -0.0 compares equal to 0, so it prints as "0" too.
  if (number == 0) return "0";  // no "-0"
  char buffer[64];
  // With no format given, to_chars writes the shortest text that reads back as the same double:
  // 3.0 gives "3" and 0.1 gives "0.1".
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return std::string();
  return std::string(buffer, end);
}

// Reads a whole string as a decimal number: optional surrounding spaces, an
// optional sign, digits with an optional point and exponent. Words such as
// "inf" or "nan" are not numbers.
bool parse_number(std::u16string_view text, double* number) {
  std::string ascii;
  for (char16_t unit : text) {
    // Any non-ASCII unit, such as a full-width digit, means the text is not a number.
    if (unit >= 0x80) return false;
    ascii.push_back(static_cast<char>(unit));
  }
  std::size_t first = ascii.find_first_not_of(" \t");
  // Empty or all-space text is not a number.
  if (first == std::string::npos) return false;
  std::size_t last = ascii.find_last_not_of(" \t");
  std::string_view body(ascii.data() + first, last - first + 1);
  bool negative = false;
  // The sign is taken off by hand, because from_chars does not accept a leading "+".
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // Only digits, a point, exponent letters and signs may remain, which rules out "inf", "nan" and
  // hex forms.
  if (body.empty() || body.find_first_not_of("0123456789.eE+-") !=
                          std::string_view::npos) {
    return false;
  }
  // A second sign, as in "+-5", is refused; from_chars would otherwise accept the "-".
  if (body.front() == '+' || body.front() == '-') return false;
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(),
                                      value, std::chars_format::general);
  // Text that from_chars reads only in part is refused: "1e" stops after "1" and "1.2.3" after
  // "1.2".
  if (error != std::errc() || end != body.data() + body.size()) return false;
  *number = negative ? -value : value;
  return true;
}

std::int32_t saturate(double number) {
  // NaN becomes 0. Other values are cut toward zero and then clamped: -2.7 gives -2 and 3e9 gives
  // 2147483647.
  if (std::isnan(number)) return 0;
  double whole = std::trunc(number);
  if (whole <= std::numeric_limits<std::int32_t>::min()) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (whole >= std::numeric_limits<std::int32_t>::max()) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(whole);
}

template <typename T>
T fail(bool* ok, T empty = T()) {
  if (ok) *ok = false;
  return empty;
}

template <typename T>
T succeed(bool* ok, T value) {
  if (ok) *ok = true;
  return value;
}

}  // namespace

AutomationValue::AutomationValue(const std::string& gbk_text)
    : value_(SharedString(gbk_to_utf16(gbk_text))) {}

AutomationValue::AutomationValue(const char* gbk_text)
    : value_(SharedString(gbk_to_utf16(
          gbk_text ? std::string_view(gbk_text) : std::string_view()))) {}

const std::vector<std::uint8_t>& SharedBytes::empty_bytes() {
  // Never deleted, so the reference stays valid for code that still reads it during static
  // destruction.
  static const auto* bytes = new std::vector<std::uint8_t>;  // used at exit
  return *bytes;
}

std::vector<std::uint8_t> SharedBytes::take() {
  // bytes_ is moved out first, so this array is left empty on every path.
  std::shared_ptr<std::vector<std::uint8_t>> held = std::move(bytes_);
  if (held == nullptr) return {};
  // A use count of 1 means only held refers to the buffer, so moving its contents cannot be seen
  // by any other copy.
  if (held.use_count() == 1) return std::move(*held);
  return *held;
}

std::string AutomationValue::to_text(bool* ok) const {
  struct Visitor {
    bool* ok;
    std::string operator()(std::monostate) const {
      // An empty value converts to empty text as a success, not a failure.
      return succeed(ok, std::string());
    }
    std::string operator()(bool flag) const {
      return succeed(ok, std::string(flag ? "True" : "False"));
    }
    std::string operator()(std::int32_t number) const {
      return succeed(ok, std::to_string(number));
    }
    std::string operator()(double number) const {
      return succeed(ok, number_text(number));
    }
    std::string operator()(const SharedString& text) const {
      return succeed(ok, utf16_to_gbk(text.view()));
    }
    std::string operator()(const ObjectRef&) const {
      return fail<std::string>(ok);
    }
    std::string operator()(const ByteArray& bytes) const {
      // Text stops at the first zero byte: {0x41, 0x00, 0x42} gives "A".
      const auto zero = std::find(bytes.begin(), bytes.end(), 0);
      return succeed(ok, std::string(bytes.begin(), zero));
    }
  };
  return std::visit(Visitor{ok}, value_);
}

std::vector<std::uint8_t> AutomationValue::to_bytes(bool* ok) && {
  if (auto* bytes = std::get_if<ByteArray>(&value_)) {
    std::vector<std::uint8_t> taken = bytes->take();
    // After the bytes are taken, the value is set back to empty.
    clear();
    return succeed(ok, std::move(taken));
  }
  // as_const picks the const& overload for every other kind instead of calling this one again.
  return std::as_const(*this).to_bytes(ok);
}

std::vector<std::uint8_t> AutomationValue::to_bytes(bool* ok) const& {
  if (const auto* bytes = std::get_if<ByteArray>(&value_)) {
    return succeed(ok, bytes->bytes());
  }
  bool converted = false;
  std::string text = to_text(&converted);
  if (!converted) return fail<std::vector<std::uint8_t>>(ok);
  // Other kinds become the bytes of their text form: the integer 12 gives the two bytes "1" and
  // "2"; an object fails.
  return succeed(ok, std::vector<std::uint8_t>(text.begin(), text.end()));
}

double AutomationValue::to_real(bool* ok) const {
  struct Visitor {
    bool* ok;
    // Empty reads as 0 successfully. Objects and byte arrays have no number and fail.
    double operator()(std::monostate) const { return succeed(ok, 0.0); }
    double operator()(bool flag) const {
      return succeed(ok, flag ? -1.0 : 0.0);
    }
    double operator()(std::int32_t number) const {
      return succeed(ok, static_cast<double>(number));
    }
    double operator()(double number) const { return succeed(ok, number); }
    double operator()(const SharedString& text) const {
      double number = 0;
      if (!parse_number(text.view(), &number)) return fail<double>(ok);
      return succeed(ok, number);
    }
    double operator()(const ObjectRef&) const { return fail<double>(ok); }
    double operator()(const ByteArray&) const { return fail<double>(ok); }
  };
  return std::visit(Visitor{ok}, value_);
}

std::int32_t AutomationValue::to_integer(bool* ok) const {
  // An integer is returned as is, without a round trip through double.
  if (const auto* number = std::get_if<std::int32_t>(&value_)) {
    return succeed(ok, *number);
  }
  bool converted = false;
  double number = to_real(&converted);
  if (!converted) return fail<std::int32_t>(ok);
  // Anything else goes through to_real and is cut and clamped, so "2.9" gives 2.
  return succeed(ok, saturate(number));
}

bool AutomationValue::to_boolean(bool* ok) const {
  if (const auto* flag = std::get_if<bool>(&value_)) return succeed(ok, *flag);
  if (const auto* text = std::get_if<SharedString>(&value_)) {
    // The words True and False in any case, as to_text writes them.
    const std::string word = utf16_to_gbk(text->view());
    if (same_text_ignoring_case(word, "True")) return succeed(ok, true);
    if (same_text_ignoring_case(word, "False")) return succeed(ok, false);
  }
  bool converted = false;
  // All other kinds, and strings that are not one of the two words, go through to_real: "0" is
  // false, "2" is true, and "abc" fails.
  double number = to_real(&converted);
  if (!converted) return fail<bool>(ok);
  return succeed(ok, number != 0);
}

std::u16string AutomationValue::to_string(bool* ok) const {
  if (const auto* text = std::get_if<SharedString>(&value_)) {
    return succeed(ok, std::u16string(text->view()));
  }
  bool converted = false;
  std::string text = to_text(&converted);
  if (!converted) return fail<std::u16string>(ok);
  // Non-string kinds take their GBK text form and decode it back into UTF-16.
  return succeed(ok, gbk_to_utf16(text));
}

SharedString AutomationValue::to_shared_string(bool* ok) const {
  if (const auto* text = std::get_if<SharedString>(&value_)) {
    // Copying the SharedString shares its buffer rather than copying the text.
    return succeed(ok, *text);
  }
  bool converted = false;
  std::u16string text = to_string(&converted);
  if (!converted) return fail<SharedString>(ok);
  return succeed(ok, SharedString(std::move(text)));
}

AutomationValue::ObjectRef AutomationValue::to_object() const {
  if (const auto* object = std::get_if<ObjectRef>(&value_)) return *object;
  // Every other kind, the empty value included, gives null.
  return nullptr;
}

}  // namespace zelvora
