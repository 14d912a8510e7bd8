/*
 * Implements the registry, the member lookup and the holder's calls declared in automation.h.
 * Every holder call goes through run, which resolves the name through the MemberName cache against
 * the object's MemberTable, or hands it to invoke for a class that runs members by name. A
 * property read with no index that finds no member is retried as a method call, and any status but
 * kOk leaves an empty result and a thread-local error code. The typed wrappers then coerce the
 * result, recording kBadResult when that fails. The registry map is guarded by one mutex, and the
 * object counts are atomics kept by the dispatch constructor and destructor.
 */
#include "platform/automation/automation.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

#include "platform/automation/object_services.h"
#include "values/case_fold.h"

namespace zelvora {

namespace {

// Kept per thread, so an error recorded on one thread never shows in another thread's
// last_automation_error; a success leaves it as it was.
thread_local AutomationError last_error = AutomationError::kNone;

void record_error(AutomationError error) { last_error = error; }

// The class registry: programmatic identifier as fold_case keys it ->
// factory.
struct Registry {
  // Guards classes for both register and create; create copies the factory out under it.
  std::mutex mutex;
  std::map<std::string, AutomationFactory> classes;
};

// Built on the first call, so it exists whichever code reaches the registry first.
Registry& registry() {
  static Registry* instance = new Registry;  // never destroyed: used at exit
  return *instance;
}

// Any value outside the four, such as class_status(3), which is 0x103, falls through to kFailed.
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
    default:  // a status of the class's own: a failure
      break;
  }
  return AutomationError::kFailed;
}

}  // namespace

// ---- AutomationDispatch and the process-wide counts ----

std::atomic<int> AutomationDispatch::live_objects_{0};
std::atomic<int> AutomationDispatch::late_releases_{0};

// Counted for every object of any class; the destructor undoes it, so live_objects_ is the number
// not yet destroyed.
AutomationDispatch::AutomationDispatch() { ++live_objects_; }

AutomationDispatch::~AutomationDispatch() {
  --live_objects_;
  // Counts a release made while the thread holds no object services.
  if (!object_services_ready()) ++late_releases_;
}

bool same_member_name(std::string_view a, std::string_view b) {
  // Names of different lengths never match here; the exact compare answers the common case before
  // the case-insensitive one runs.
  if (a.size() != b.size()) return false;
  if (a == b) return true;  // the usual case: the name as declared
  return same_text_ignoring_case(a, b);
}

void register_automation_class(std::string_view prog_id,
                               AutomationFactory factory) {
  Registry& classes = registry();
  std::lock_guard<std::mutex> lock(classes.mutex);
  // fold_case makes identifiers differing only in case one key, and assigning replaces an earlier
  // factory for that key.
  classes.classes[fold_case(prog_id)] = std::move(factory);
}

AutomationError last_automation_error() { return last_error; }

void reset_automation_error() { last_error = AutomationError::kNone; }

// ---- Member tables and names ----

namespace {
std::atomic<std::uint32_t> next_table_serial{1};
}  // namespace

MemberTable::MemberTable(std::initializer_list<std::string_view> names)
    : names_(names), serial_(next_table_serial++) {}

int MemberTable::find(std::string_view name) const {
  // Linear scan in list order; with a name listed twice, only the first place is ever found.
  for (std::size_t i = 0; i < names_.size(); ++i) {
    if (same_member_name(names_[i], name)) return static_cast<int>(i);
  }
  return kNoMember;
}

int MemberName::id_in(const MemberTable& table) const {
  // Serial and identifier share one 64-bit word, so even a relaxed load sees a matching pair.
  // Example: serial 5, id 2 is stored as 5 << 32 | 3 and read back as 3 - 1 = 2.
  const std::uint64_t cached = cached_.load(std::memory_order_relaxed);
  // A different table replaces the cached pair, so a call site alternating between two classes
  // looks the name up on every call.
  if (cached != 0 && cached >> 32 == table.serial()) {
    return static_cast<int>(static_cast<std::uint32_t>(cached)) - 1;
  }
  const int id = table.find(name_);
  // A miss is cached too: kNoMember stores a low half of 0, which reads back as -1.
  cached_.store(std::uint64_t{table.serial()} << 32 |
                    static_cast<std::uint32_t>(id + 1),
                std::memory_order_relaxed);
  return id;
}

AutomationStatus AutomationDispatch::invoke(
    std::string_view name, MemberKind kind,
    std::span<const AutomationValue> args, AutomationValue& result) {
  const MemberTable* table = members();
  // A class with neither a table nor its own invoke knows no members.
  if (table == nullptr) return AutomationStatus::kUnknownMember;
  const int id = table->find(name);
  if (id == MemberTable::kNoMember) return AutomationStatus::kUnknownMember;
  return invoke_member(id, kind, args, result);
}

AutomationStatus AutomationDispatch::invoke_member(
    int, MemberKind, std::span<const AutomationValue>, AutomationValue&) {
  // Reached by a class that has a table but does not override invoke_member.
  return AutomationStatus::kUnknownMember;
}

// ---- AutomationObject ----

bool AutomationObject::create(std::string_view prog_id) {
  // Checked before the registry, so no factory runs on a thread without object services.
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
      if (found != classes.classes.end()) factory = found->second;
    }
    // Also true for an identifier registered with an empty factory.
    if (!factory) {
      record_error(AutomationError::kUnknownClass);
      return false;
    }
    // The factory runs outside the lock, so it may itself use the registry.
    AutomationValue::ObjectRef made = factory();
    // A null object counts as a failure, not as an unknown class; the holder keeps what it had.
    if (made == nullptr) {
      record_error(AutomationError::kFailed);
      return false;
    }
    object_ = std::move(made);
    return true;
  } catch (...) {
    record_error(AutomationError::kFailed);
    return false;
  }
}

AutomationStatus AutomationObject::run(
    const MemberName& name, MemberKind kind,
    std::initializer_list<AutomationArgument> args, AutomationValue& result) {
  // Cleared first, so every failing path below leaves the result empty.
  result.clear();
  if (object_ == nullptr) {
    record_error(AutomationError::kEmptyHolder);
    return AutomationStatus::kFailed;
  }
  // A write with no arguments has no value, so it is refused before the class sees it.
  if (kind == MemberKind::kPropertyPut && args.size() == 0) {
    record_error(AutomationError::kBadArguments);  // a write needs a value
    return AutomationStatus::kBadArguments;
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
    // Shared by the first attempt and the retry, so both use the same resolved table and
    // identifier.
    auto run_as = [&](MemberKind as) {
      if (table == nullptr) return object->invoke(name.name(), as, values, result);
      if (id == MemberTable::kNoMember) return AutomationStatus::kUnknownMember;
      return object->invoke_member(id, as, values, result);
    };
    AutomationStatus status = run_as(kind);
    // Only an argumentless read is retried: get_text("Name") on a class whose Name is a method
    // runs it as kMethod, after clearing whatever the failed read left.
    if (status == AutomationStatus::kUnknownMember &&
        kind == MemberKind::kPropertyGet && values.empty()) {
      result.clear();
      status = run_as(MemberKind::kMethod);
    }
    // Class statuses land here too; they are returned unchanged while the recorded error is
    // kFailed.
    if (status != AutomationStatus::kOk) {
      result.clear();
      record_error(error_for(status));
    }
    return status;
  } catch (...) {
    result.clear();
    record_error(AutomationError::kFailed);
    return AutomationStatus::kFailed;
  }
}

namespace {

std::string text_result(const AutomationValue& result) {
  bool ok = false;
  std::string text = result.to_text(&ok);
  if (!ok) record_error(AutomationError::kBadResult);
  return text;
}

// An object result; any other kind, emptiness included, is a bad result.
// A null reference ("nothing") is an empty holder without an error.
AutomationObject object_result(const AutomationValue& result) {
  // Only the ObjectRef alternative counts; a string or number result is a bad result.
  const auto* object = std::get_if<AutomationValue::ObjectRef>(&result.variant());
  if (object == nullptr) {
    record_error(AutomationError::kBadResult);
    return AutomationObject();
  }
  return AutomationObject(*object);
}

}  // namespace

double AutomationObject::real_result(const AutomationValue& result) {
  bool ok = false;
  double number = result.to_real(&ok);
  if (!ok) record_error(AutomationError::kBadResult);
  return number;
}

AutomationStatus AutomationObject::call(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  // Returns run's status directly, so a class status such as class_status(2) reaches the caller.
  return run(name, MemberKind::kMethod, args, result);
}

std::string AutomationObject::call_text(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  // On failure run has already recorded the error, so no coercion is tried.
  if (!invoke(name, MemberKind::kMethod, args, result)) return std::string();
  return text_result(result);
}

AutomationObject AutomationObject::call_object(
    const MemberName& name, std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  if (!invoke(name, MemberKind::kMethod, args, result)) {
    return AutomationObject();
  }
  return object_result(result);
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
  // 0 is both the failure result and a possible real value; last_automation_error tells them
  // apart.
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
  // The outcome is ignored because run clears the result on any failure, so an empty value comes
  // back.
  invoke(name, MemberKind::kPropertyGet, indexes, result);
  return result;
}

void AutomationObject::put(
    const MemberName& name,
    std::initializer_list<AutomationArgument> indexes_then_value) {
  AutomationValue result;
  // Any result a write produces is discarded; failure shows only in the recorded error.
  invoke(name, MemberKind::kPropertyPut, indexes_then_value, result);
}

}  // namespace zelvora
