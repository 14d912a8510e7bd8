/*
 * Implements a small in-process automation layer: a class registry keyed by case-folded
 * programmatic identifiers, conversions between the kinds an AutomationValue can hold, and the
 * call path from AutomationObject through member tables to AutomationDispatch objects. create
 * finds a factory under the registry lock and runs it outside the lock. invoke resolves a name to
 * a member id through MemberName's cached lookup, runs the member, and retries an argument-less
 * property read as a method call. Failures clear the result and set a per-thread last error, and
 * create and invoke turn any exception into kFailed. Two atomic counts track live dispatch objects
 * and those released after object services stopped.
 */
#include "platform/automation.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "platform/codepage.h"
#include "platform/object_services.h"
#include "values/case_fold.h"

namespace zelvora {

namespace {

// Per thread, so each thread sees only its own calls' errors; success never clears it, only
// reset_automation_error or a later failure changes it.
thread_local AutomationError last_error = AutomationError::kNone;

// Raised in AutomationDispatch's constructor and lowered in its destructor.
std::atomic<int> live_objects{0};
std::atomic<int> late_releases{0};

void record_error(AutomationError error) { last_error = error; }

// The class registry: programmatic identifier as fold_case keys it ->
// factory.
struct Registry {
  std::mutex mutex;
  std::map<std::string, AutomationFactory> classes;
};

Registry& registry() {
  static Registry* instance = new Registry;  // never destroyed: used at exit
  return *instance;
}

std::string number_text(double number) {
  // std::to_chars without a format gives the shortest text that reads back to the same double,
  // e.g. 0.1 -> "0.1", 1e21 -> "1e+21".
  if (number == 0) return "0";  // no "-0"
  char buffer[64];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, number);
  if (error != std::errc()) return std::string();
  return std::string(buffer, end);
}

// Reads a whole string as a decimal number: optional surrounding spaces, an
// optional sign, digits with an optional point and exponent. Words such as
// "inf" or "nan" are not numbers.
bool parse_number(std::u16string_view text, double* number) {
  // Any code unit outside ASCII, such as a fullwidth digit, rejects the whole string before
  // from_chars sees it.
  std::string ascii;
  for (char16_t unit : text) {
    if (unit >= 0x80) return false;
    ascii.push_back(static_cast<char>(unit));
  }
  // Only spaces and tabs are trimmed; an empty or all-blank string is not a number.
  std::size_t first = ascii.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  std::size_t last = ascii.find_last_not_of(" \t");
  std::string_view body(ascii.data() + first, last - first + 1);
  bool negative = false;
  if (body.front() == '+' || body.front() == '-') {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  // The character filter rejects letters other than e/E, so "inf", "nan" and hex never reach
  // from_chars.
  if (body.empty() || body.find_first_not_of("0123456789.eE+-") !=
                          std::string_view::npos) {
    return false;
  }
  // A second sign, as in "--5" or "+-5", would otherwise be taken by from_chars as the sign of the
  // number.
  if (body.front() == '+' || body.front() == '-') return false;
  double value = 0;
  auto [end, error] = std::from_chars(body.data(), body.data() + body.size(),
                                      value, std::chars_format::general);
  // end must reach the end of the body, so "1.5e" or "1..2", which from_chars reads only in part,
  // fail.
  if (error != std::errc() || end != body.data() + body.size()) return false;
  *number = negative ? -value : value;
  return true;
}

// Truncates toward zero and clamps: 3.9 -> 3, -3.9 -> -3, 1e10 -> INT32_MAX, an infinity clamps
// the same way, and NaN -> 0.
std::int32_t saturate(double number) {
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

// fail and succeed write *ok only when a pointer was given, so every conversion accepts a null ok.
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

AutomationError error_for(AutomationStatus status) {
  switch (status) {
    case AutomationStatus::kOk:
      return AutomationError::kNone;
    case AutomationStatus::kUnknownMember:
      return AutomationError::kUnknownMember;
    case AutomationStatus::kBadArguments:
      return AutomationError::kBadArguments;
    case AutomationStatus::kFailed:
      break;
  }
  // kFailed and any status not listed above map to the generic failure.
  return AutomationError::kFailed;
}

}  // namespace

// ---- SharedString and AutomationValue ----

const std::vector<std::uint8_t>& SharedBytes::empty_bytes() {
  static const auto* bytes = new std::vector<std::uint8_t>;  // used at exit
  return *bytes;
}

// Moves the pointer out, so this holder is empty afterwards; a sole owner gives up its vector
// without a copy, while a shared one is copied so the other holders keep their bytes.
std::vector<std::uint8_t> SharedBytes::take() {
  std::shared_ptr<std::vector<std::uint8_t>> held = std::move(bytes_);
  if (held == nullptr) return {};
  if (held.use_count() == 1) return std::move(*held);
  return *held;
}

// Empty gives "", booleans give "True"/"False", strings are converted to GBK, objects fail, and a
// byte array stops at its first zero byte, e.g. {'a','b',0,'c'} -> "ab".
std::string AutomationValue::to_text(bool* ok) const {
  struct Visitor {
    bool* ok;
    std::string operator()(std::monostate) const {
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
      const auto zero = std::find(bytes.begin(), bytes.end(), 0);
      return succeed(ok, std::string(bytes.begin(), zero));
    }
  };
  return std::visit(Visitor{ok}, value_);
}

// Steals the byte array and then clears this value; every other kind falls back to the copying
// overload.
std::vector<std::uint8_t> AutomationValue::to_bytes(bool* ok) && {
  if (auto* bytes = std::get_if<ByteArray>(&value_)) {
    std::vector<std::uint8_t> taken = bytes->take();
    clear();
    return succeed(ok, std::move(taken));
  }
  return std::as_const(*this).to_bytes(ok);
}

std::vector<std::uint8_t> AutomationValue::to_bytes(bool* ok) const& {
  if (const auto* bytes = std::get_if<ByteArray>(&value_)) {
    return succeed(ok, bytes->bytes());
  }
  // Kinds other than bytes go through to_text, so 2.5 becomes the bytes "2.5".
  bool converted = false;
  std::string text = to_text(&converted);
  if (!converted) return fail<std::vector<std::uint8_t>>(ok);
  return succeed(ok, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// True converts to -1, not 1. Strings go through parse_number, so " 12 " -> 12 but "12abc" fails,
// and objects and byte arrays fail.
double AutomationValue::to_real(bool* ok) const {
  struct Visitor {
    bool* ok;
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
  if (const auto* number = std::get_if<std::int32_t>(&value_)) {
    return succeed(ok, *number);
  }
  bool converted = false;
  // Everything but an int32 goes through to_real and saturate, e.g. "-7.8" -> -7 and true -> -1.
  double number = to_real(&converted);
  if (!converted) return fail<std::int32_t>(ok);
  return succeed(ok, saturate(number));
}

bool AutomationValue::to_boolean(bool* ok) const {
  if (const auto* flag = std::get_if<bool>(&value_)) return succeed(ok, *flag);
  // "true" or "FALSE" also match. Any other string falls through to number parsing, so "0" is
  // false, "2" is true and other words fail.
  if (const auto* text = std::get_if<SharedString>(&value_)) {
    // The words True and False in any case, as to_text writes them.
    const std::string word = utf16_to_gbk(text->view());
    if (same_member_name(word, "True")) return succeed(ok, true);
    if (same_member_name(word, "False")) return succeed(ok, false);
  }
  bool converted = false;
  double number = to_real(&converted);
  if (!converted) return fail<bool>(ok);
  return succeed(ok, number != 0);
}

// Strings are copied as they are; other kinds take the round trip through GBK text and back to
// UTF-16.
std::u16string AutomationValue::to_string(bool* ok) const {
  if (const auto* text = std::get_if<SharedString>(&value_)) {
    return succeed(ok, std::u16string(text->view()));
  }
  bool converted = false;
  std::string text = to_text(&converted);
  if (!converted) return fail<std::u16string>(ok);
  return succeed(ok, gbk_to_utf16(text));
}

SharedString AutomationValue::to_shared_string(bool* ok) const {
  if (const auto* text = std::get_if<SharedString>(&value_)) {
    // Shares the existing string rather than building a new one.
    return succeed(ok, *text);
  }
  bool converted = false;
  std::u16string text = to_string(&converted);
  if (!converted) return fail<SharedString>(ok);
  return succeed(ok, SharedString(std::move(text)));
}

AutomationValue::ObjectRef AutomationValue::to_object() const {
  if (const auto* object = std::get_if<ObjectRef>(&value_)) return *object;
  // Every other kind gives a null reference and reports no failure.
  return nullptr;
}

// ---- AutomationDispatch and the process-wide counts ----

AutomationDispatch::AutomationDispatch() { ++live_objects; }

AutomationDispatch::~AutomationDispatch() {
  --live_objects;
  // Counts a release that happens after object services are no longer ready.
  if (!object_services_ready()) ++late_releases;
}

bool same_member_name(std::string_view a, std::string_view b) {
  // Lengths are compared in bytes, so only names of equal byte length reach the case-insensitive
  // comparison.
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case: the name as declared
  return same_text_ignoring_case(a, b);
}

void register_automation_class(std::string_view prog_id,
                               AutomationFactory factory) {
  Registry& classes = registry();
  std::lock_guard<std::mutex> lock(classes.mutex);
  // Keys are folded, so identifiers differing only in case name one class, and registering again
  // replaces the earlier factory.
  classes.classes[fold_case(prog_id)] = std::move(factory);
}

void unregister_automation_class(std::string_view prog_id) {
  Registry& classes = registry();
  std::lock_guard<std::mutex> lock(classes.mutex);
  classes.classes.erase(fold_case(prog_id));
}

AutomationError last_automation_error() { return last_error; }

void reset_automation_error() { last_error = AutomationError::kNone; }

int automation_late_releases() { return late_releases.load(); }

int automation_live_objects() { return live_objects.load(); }

// ---- Argument conversions ----

AutomationValue::AutomationValue(const std::string& gbk_text)
    : value_(SharedString(gbk_to_utf16(gbk_text))) {}

// A null pointer gives an empty string.
AutomationValue::AutomationValue(const char* gbk_text)
    : value_(SharedString(gbk_to_utf16(
          gbk_text ? std::string_view(gbk_text) : std::string_view()))) {}

AutomationValue::AutomationValue(const AutomationObject& object)
    : value_(object.reference()) {}

// ---- Member tables and names ----

namespace {
// Starts at 1 so that a serial is never 0, which MemberName's cache uses to mean "nothing cached".
std::atomic<std::uint32_t> next_table_serial{1};
}  // namespace

// Every table gets its own serial, even when its names match another table's.
MemberTable::MemberTable(std::initializer_list<std::string_view> names)
    : names_(names), serial_(next_table_serial++) {}

// Linear scan; with duplicate names the first one wins.
int MemberTable::find(std::string_view name) const {
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (same_member_name(names_[i], name)) return static_cast<int>(i);
  }
  return kNoMember;
}

// The cache packs the table serial in the high 32 bits and id + 1 in the low 32, e.g. serial 3 and
// id 4 are stored as 0x0000000300000005. Both halves sit in one atomic word, so relaxed loads
// never pair one lookup's serial with another's id. A different table recomputes the id and
// overwrites the cache.
int MemberName::id_in(const MemberTable& table) const {
  const std::uint64_t cached = cached_.load(std::memory_order_relaxed);
  if (cached != 0 && cached >> 32 == table.serial()) {
    return static_cast<int>(static_cast<std::uint32_t>(cached)) - 1;
  }
  const int id = table.find(name_);
  cached_.store(std::uint64_t{table.serial()} << 32 |
                    static_cast<std::uint32_t>(id + 1),
                std::memory_order_relaxed);
  return id;
}

AutomationStatus AutomationDispatch::invoke(
    std::string_view name, MemberKind kind,
    std::span<const AutomationValue> args, AutomationValue& result) {
  // Without a table no name resolves; otherwise the name is looked up on every call and the id is
  // passed to invoke_member.
  const MemberTable* table = members();
  if (table == nullptr) return AutomationStatus::kUnknownMember;
  const int id = table->find(name);
  if (id == MemberTable::kNoMember) return AutomationStatus::kUnknownMember;
  return invoke_member(id, kind, args, result);
}

// Handles no member; dispatch classes with members override it.
AutomationStatus AutomationDispatch::invoke_member(
    int, MemberKind, std::span<const AutomationValue>, AutomationValue&) {
  return AutomationStatus::kUnknownMember;
}

// ---- AutomationObject ----

bool AutomationObject::create(std::string_view prog_id) {
  // Object services must be ready before any class can be created.
  if (!object_services_ready()) {
    record_error(AutomationError::kServicesNotInitialised);
    return false;
  }
  try {
    AutomationFactory factory;
    {
      Registry& classes = registry();
      std::lock_guard<std::mutex> lock(classes.mutex);
      auto found = classes.classes.find(fold_case(prog_id));
      // The factory is copied so it can still be called after the lock is released.
      if (found != classes.classes.end()) factory = found->second;
    }
    if (!factory) {
      record_error(AutomationError::kUnknownClass);
      return false;
    }
    // The factory runs outside the lock, so it may itself use the registry.
    AutomationValue::ObjectRef made = factory();
    if (made == nullptr) {
      record_error(AutomationError::kFailed);
      return false;
    }
    // The held object is replaced only on success; a failure leaves the previous one in place.
    object_ = std::move(made);
    return true;
  } catch (...) {
    record_error(AutomationError::kFailed);
    return false;
  }
}

bool AutomationObject::invoke(const MemberName& name, MemberKind kind,
                              std::initializer_list<AutomationArgument> args,
                              AutomationValue& result) {
  // Cleared first, so a call that fails early still leaves an empty result.
  result.clear();
  if (object_ == nullptr) {
    record_error(AutomationError::kEmptyHolder);
    return false;
  }
  // A put with no arguments is rejected before the object is reached.
  if (kind == MemberKind::kPropertyPut && args.size() == 0) {
    record_error(AutomationError::kBadArguments);  // a write needs a value
    return false;
  }
  try {
    // The object stays alive for the whole call even if the member lets
    // go of this holder's reference.
    AutomationValue::ObjectRef object = object_;
    // The member reads the caller's arguments where they are.
    const std::span<const AutomationValue> values(args.begin(), args.size());
    const MemberTable* table = object->members();
    const int id =
        table != nullptr ? name.id_in(*table) : MemberTable::kNoMember;
    // Objects without a member table are dispatched by name on each call; objects with one are
    // dispatched by the cached id.
    auto run = [&](MemberKind as) {
      if (table == nullptr) return object->invoke(name.name(), as, values, result);
      if (id == MemberTable::kNoMember) return AutomationStatus::kUnknownMember;
      return object->invoke_member(id, as, values, result);
    };
    AutomationStatus status = run(kind);
    // A property read with no indexes that finds no member is retried as a method, so
    // get_text("Count") can reach a method Count. The result is cleared between the two attempts.
    if (status == AutomationStatus::kUnknownMember &&
        kind == MemberKind::kPropertyGet && values.empty()) {
      result.clear();
      status = run(MemberKind::kMethod);
    }
    if (status != AutomationStatus::kOk) {
      result.clear();
      record_error(error_for(status));
      return false;
    }
    return true;
  } catch (...) {
    result.clear();
    record_error(AutomationError::kFailed);
    return false;
  }
}

namespace {

// On a failed conversion, kBadResult is recorded but whatever to_text returned is still passed
// back.
std::string text_result(const AutomationValue& result) {
  bool ok = false;
  std::string text = result.to_text(&ok);
  if (!ok) record_error(AutomationError::kBadResult);
  return text;
}

double real_result(const AutomationValue& result) {
  bool ok = false;
  double number = result.to_real(&ok);
  if (!ok) record_error(AutomationError::kBadResult);
  return number;
}

// An object result; any other kind, emptiness included, is a bad result.
// A null reference ("nothing") is an empty holder without an error.
AutomationObject object_result(const AutomationValue& result) {
  const auto* object = std::get_if<AutomationValue::ObjectRef>(&result.variant());
  if (object == nullptr) {
    record_error(AutomationError::kBadResult);
    return AutomationObject();
  }
  return AutomationObject(*object);
}

}  // namespace

// The result is discarded; a failure shows only in the last error.
void AutomationObject::call(const MemberName& name,
                            std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  invoke(name, MemberKind::kMethod, args, result);
}

std::string AutomationObject::call_text(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kMethod, args, result)) return std::string();
  return text_result(result);
}

double AutomationObject::call_real(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kMethod, args, result)) return 0;
  return real_result(result);
}

AutomationObject AutomationObject::call_object(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kMethod, args, result)) {
    return AutomationObject();
  }
  return object_result(result);
}

// On failure the returned value is empty and the error is recorded.
AutomationValue AutomationObject::call_value(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  invoke(name, MemberKind::kMethod, args, result);
  return result;
}

std::string AutomationObject::get_text(
    const MemberName& name, std::initializer_list<AutomationArgument> indexes) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kPropertyGet, indexes, result)) {
    return std::string();
  }
  return text_result(result);
}

double AutomationObject::get_real(
    const MemberName& name, std::initializer_list<AutomationArgument> indexes) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kPropertyGet, indexes, result)) return 0;
  return real_result(result);
}

AutomationObject AutomationObject::get_object(
    const MemberName& name, std::initializer_list<AutomationArgument> indexes) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kPropertyGet, indexes, result)) {
    return AutomationObject();
  }
  return object_result(result);
}

AutomationValue AutomationObject::get_value(
    const MemberName& name, std::initializer_list<AutomationArgument> indexes) {
  AutomationValue result;
  invoke(name, MemberKind::kPropertyGet, indexes, result);
  return result;
}

// The final argument is the value to write and any earlier ones are indexes; invoke refuses an
// empty list.
void AutomationObject::put(
    const MemberName& name,
    std::initializer_list<AutomationArgument> indexes_then_value) {
  AutomationValue result;
  invoke(name, MemberKind::kPropertyPut, indexes_then_value, result);
}

}  // namespace zelvora
