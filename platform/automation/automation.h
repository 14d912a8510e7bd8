// Late-bound automation objects: the only way the web and expression code
// reach their platform objects. An object is made from a programmatic
// identifier and spoken to by member name; nothing here throws, prints or
// stops. A failed operation, and any call on an empty holder, gives the empty
// result of the kind asked for and records an error code for the calling
// thread (last_automation_error), which the tool itself never reads.
//
// This unit holds the interface a class implements (AutomationDispatch, with
// its MemberTable), the class registry, and the holder callers speak through
// (AutomationObject). The values passed are those of
// platform/automation/automation_value.h.
#ifndef ZELVORA_PLATFORM_AUTOMATION_AUTOMATION_H_
#define ZELVORA_PLATFORM_AUTOMATION_AUTOMATION_H_

#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/automation_value.h"

namespace zelvora {

// How a member is reached.
enum class MemberKind { kMethod, kPropertyGet, kPropertyPut };

// What an invocation came to. Besides these, a class may fail a member
// with a status of its own (class_status), as a real automation object's
// failed call reports an error code of its class: to the layer it is a
// failure like kFailed, and a caller that knows the class reads it (the
// HTTP request object's Send reports so how its fetch ended,
// platform/http/request.h).
enum class AutomationStatus : std::int32_t {
  kOk,
  kUnknownMember,    // no member of that name and kind
  kBadArguments,     // wrong number or kind of arguments
  kFailed,           // the member ran and failed
};

// The status of a class's own with number `code` (0 or more); every code
// gives a status of its own, none of them one of the four above.
constexpr AutomationStatus class_status(std::int32_t code) {
  return static_cast<AutomationStatus>(0x100 + code);
}

// The number of a status of a class's own, or -1 for one of the four.
constexpr std::int32_t class_status_code(AutomationStatus status) {
  const std::int32_t value = static_cast<std::int32_t>(status);
  return value >= 0x100 ? value - 0x100 : -1;
}

// Error codes recorded for the calling thread.
enum class AutomationError {
  kNone = 0,
  kEmptyHolder,
  kUnknownClass,
  kServicesNotInitialised,
  kUnknownMember,
  kBadArguments,
  kFailed,
  kBadResult,  // the result could not be coerced to the kind asked for
};

// The member names of one class, each standing for its identifier: its
// place in the list. One table serves every object of its class; make it a
// static constant.
class MemberTable {
 public:
  static constexpr int kNoMember = -1;

  MemberTable(std::initializer_list<std::string_view> names);
  MemberTable(const MemberTable&) = delete;
  MemberTable& operator=(const MemberTable&) = delete;

  // The identifier of `name`, compared without regard to case; kNoMember
  // when the class has no member of that name.
  int find(std::string_view name) const;
  // A number no other table of this process has.
  std::uint32_t serial() const { return serial_; }

 private:
  std::vector<std::string_view> names_;
  std::uint32_t serial_;
};

// The interface a platform object implements. A class either runs its
// members by name (overriding invoke, comparing names with
// same_member_name), or has a MemberTable and runs them by identifier
// (overriding members and invoke_member); then a name is looked up once
// per call site and class, not once per call (see MemberName). For a
// property write the index arguments come first and the value last. On
// kOk `result` holds the member's result (empty for none).
class AutomationDispatch {
 public:
  AutomationDispatch();
  virtual ~AutomationDispatch();
  AutomationDispatch(const AutomationDispatch&) = delete;
  AutomationDispatch& operator=(const AutomationDispatch&) = delete;

  // Runs member `name`. By default looks it up in members() and runs it
  // by identifier.
  virtual AutomationStatus invoke(std::string_view name, MemberKind kind,
                                  std::span<const AutomationValue> args,
                                  AutomationValue& result);

  // The class's member table; null for a class that runs members by name.
  virtual const MemberTable* members() const { return nullptr; }
  // Runs the member with identifier `id` of members(); kUnknownMember when
  // it has no member of that kind. Only called with an id of members().
  virtual AutomationStatus invoke_member(int id, MemberKind kind,
                                         std::span<const AutomationValue> args,
                                         AutomationValue& result);

 private:
  // Test support (tests/support/automation_testing.h) reads the counts.
  friend class AutomationTesting;

  // Objects of this process alive, and those released while their thread
  // held no object services.
  static std::atomic<int> live_objects_;
  static std::atomic<int> late_releases_;
};

// True when two member names are equal without regard to ASCII case; the
// bytes of a two-byte character never fold (values/case_fold.h).
bool same_member_name(std::string_view a, std::string_view b);

// A member name as one call site passes it, keeping the identifier it had
// in the class of the object last called through it: calls through objects
// of that class skip the name lookup. Safe to share between threads.
//
// It keeps a view of the name, not a copy: the characters it is built from
// must outlive it. A string literal, or a string owned by the object that
// holds the MemberName, does; a temporary std::string does not, so build one
// from a temporary only for the call it is passed to.
class MemberName {
 public:
  MemberName(std::string_view name) : name_(name) {}
  MemberName(const char* name) : name_(name) {}
  MemberName(const std::string& name) : name_(name) {}
  MemberName(const MemberName& other) : name_(other.name_) {}
  MemberName& operator=(const MemberName&) = delete;

  std::string_view name() const { return name_; }

  // The identifier of this name in `table`, looked up only when the table
  // differs from the one of the last call.
  int id_in(const MemberTable& table) const;

 private:
  std::string_view name_;
  // The table's serial in the high half, the identifier + 1 in the low half;
  // 0 before the first lookup.
  mutable std::atomic<std::uint64_t> cached_{0};
};

// Class registry, keyed by programmatic identifier (compared without regard
// to case). Registering an identifier again replaces its factory; an empty
// factory leaves the identifier unknown.
using AutomationFactory = std::function<std::shared_ptr<AutomationDispatch>()>;
void register_automation_class(std::string_view prog_id,
                               AutomationFactory factory);

// The error code of the last failed operation on the calling thread
// (kNone until one fails; a successful operation does not reset it).
AutomationError last_automation_error();
void reset_automation_error();

// The arguments of a member call: values, converted as AutomationValue
// says.
using AutomationArgument = AutomationValue;

// Holds one reference to an automation object, or nothing. Copies share the
// object; the object is released when its last holder lets go.
class AutomationObject {
 public:
  AutomationObject() = default;
  explicit AutomationObject(AutomationValue::ObjectRef object)
      : object_(std::move(object)) {}

  // Creates a new object of the registered class `prog_id`. Fails, leaving
  // the holder as it was, for an unknown identifier or while the calling
  // thread holds no object services.
  bool create(std::string_view prog_id);
  void clear() { object_.reset(); }
  bool is_empty() const { return object_ == nullptr; }
  const AutomationValue::ObjectRef& reference() const { return object_; }
  // As a value: an argument passing this object's reference.
  operator AutomationValue() const { return AutomationValue(object_); }

  // Member calls take the member's name; a MemberName kept at the call
  // site (a static constant, or a field of the caller) spares the name
  // lookup on every call after the first.

  // Method calls, by the kind of result wanted. `call` returns what the
  // call came to, the member's own status included (kFailed for an empty
  // holder or a call that threw); a caller that wants no more than "it
  // failed" reads last_automation_error instead.
  AutomationStatus call(const MemberName& name,
                        std::initializer_list<AutomationArgument> args = {});
  std::string call_text(const MemberName& name,
                        std::initializer_list<AutomationArgument> args = {});
  AutomationObject call_object(
      const MemberName& name,
      std::initializer_list<AutomationArgument> args = {});

  // Property reads, with optional index arguments. A read also reaches a
  // method of that name when no index is given.
  std::string get_text(const MemberName& name,
                       std::initializer_list<AutomationArgument> indexes = {});
  double get_real(const MemberName& name,
                  std::initializer_list<AutomationArgument> indexes = {});
  AutomationObject get_object(
      const MemberName& name,
      std::initializer_list<AutomationArgument> indexes = {});
  AutomationValue get_value(
      const MemberName& name,
      std::initializer_list<AutomationArgument> indexes = {});

  // Property write: index arguments first, the value last.
  void put(const MemberName& name,
           std::initializer_list<AutomationArgument> indexes_then_value);

 private:
  // Test support (tests/support/automation_testing.h) reaches members
  // through invoke with result kinds the tool itself never asks for.
  friend class AutomationTesting;

  // Runs one member and returns what it came to; any status but kOk
  // records an error code.
  AutomationStatus run(const MemberName& name, MemberKind kind,
                       std::initializer_list<AutomationArgument> args,
                       AutomationValue& result);
  // As run; false on any failure.
  bool invoke(const MemberName& name, MemberKind kind,
              std::initializer_list<AutomationArgument> args,
              AutomationValue& result) {
    return run(name, kind, args, result) == AutomationStatus::kOk;
  }
  // The number `result` holds; 0 and the error kBadResult when it cannot be
  // read as one.
  static double real_result(const AutomationValue& result);

  AutomationValue::ObjectRef object_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_AUTOMATION_AUTOMATION_H_
