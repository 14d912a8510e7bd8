// Late-bound automation objects: the only way the web and expression code
// reach their platform objects. An object is made from a programmatic
// identifier and spoken to by member name; nothing here throws, prints or
// stops. A failed operation, and any call on an empty holder, gives the empty
// result of the kind asked for and records an error code for the calling
// thread (last_automation_error), which the tool itself never reads.
#ifndef ZELVORA_PLATFORM_AUTOMATION_H_
#define ZELVORA_PLATFORM_AUTOMATION_H_

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zelvora {

class AutomationDispatch;
class AutomationObject;

// An immutable UTF-16 string whose copies share one buffer, so that a large
// text passes through arguments, results and the objects that keep it
// without being copied. A part of it shares that buffer too, and keeps all
// of it alive. Compares by content.
class SharedString {
 public:
  SharedString() = default;
  SharedString(std::u16string text)
      : text_(std::make_shared<const std::u16string>(std::move(text))),
        view_(*text_) {}
  SharedString(const char16_t* text) : SharedString(std::u16string(text)) {}

  // The text; empty for a default-made string.
  std::u16string_view view() const { return view_; }

  // The `length` units from `offset` on, as far as the text reaches,
  // without copying them; empty from an offset past the end.
  SharedString part(std::size_t offset, std::size_t length) const {
    SharedString result;
    result.text_ = text_;
    result.view_ = view_.substr(std::min(offset, view_.size()), length);
    return result;
  }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    return (a.view_.data() == b.view_.data() &&
            a.view_.size() == b.view_.size()) ||
           a.view_ == b.view_;
  }

 private:
  std::shared_ptr<const std::u16string> text_;  // owns what view_ shows
  std::u16string_view view_;
};

// An immutable array of bytes whose copies share one buffer, so that a
// large response body passes through results without being copied.
// Compares by content.
class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}
  SharedBytes(std::initializer_list<std::uint8_t> bytes)
      : SharedBytes(std::vector<std::uint8_t>(bytes)) {}

  // The bytes; empty for a default-made array.
  const std::vector<std::uint8_t>& bytes() const {
    return bytes_ ? *bytes_ : empty_bytes();
  }
  const std::uint8_t* data() const { return bytes().data(); }
  std::size_t size() const { return bytes().size(); }
  bool empty() const { return bytes().empty(); }
  auto begin() const { return bytes().begin(); }
  auto end() const { return bytes().end(); }

  // The bytes, leaving this array empty. They are moved out when no other
  // copy shares the buffer (nothing else can see them change) and copied
  // otherwise.
  std::vector<std::uint8_t> take();

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    return a.bytes_ == b.bytes_ || a.bytes() == b.bytes();
  }

 private:
  static const std::vector<std::uint8_t>& empty_bytes();

  // Not changed while shared; take() moves it out only when unshared.
  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};

// One automation variant: empty, boolean, 32-bit integer, double, UTF-16
// string, object reference or a one-dimensional array of bytes.
//
// As an argument of a member call a value is made from the caller's value:
// a Text (std::string or a literal) becomes a UTF-16 string decoded from
// GBK, an Integer a 32-bit integer, a Boolean an automation boolean, a Real
// a double, an AutomationObject its reference. The callee reads the
// caller's values in place: nothing is copied on the way.
class AutomationValue {
 public:
  using ByteArray = SharedBytes;
  using ObjectRef = std::shared_ptr<AutomationDispatch>;
  using Variant = std::variant<std::monostate, bool, std::int32_t, double,
                               SharedString, ObjectRef, ByteArray>;

  AutomationValue() = default;
  AutomationValue(const std::string& gbk_text);
  AutomationValue(const char* gbk_text);
  AutomationValue(const AutomationObject& object);
  AutomationValue(bool value) : value_(value) {}
  AutomationValue(std::int32_t value) : value_(value) {}
  AutomationValue(double value) : value_(value) {}
  AutomationValue(std::u16string value)
      : value_(SharedString(std::move(value))) {}
  AutomationValue(SharedString value) : value_(std::move(value)) {}
  AutomationValue(ObjectRef value) : value_(std::move(value)) {}
  AutomationValue(ByteArray value) : value_(std::move(value)) {}

  const Variant& variant() const { return value_; }
  bool is_empty() const { return value_.index() == 0; }
  void clear() { value_ = std::monostate(); }

  // Coerced copies. Each returns false in `ok` (when given) and the empty
  // result when the value cannot be coerced to that kind.
  // Text: strings are encoded as GBK; numbers in shortest decimal form;
  // booleans "True"/"False"; a byte array as its bytes up to the first zero.
  std::string to_text(bool* ok = nullptr) const;
  // Bytes: a byte array unchanged; anything else as the GBK bytes of its
  // text form. On a value about to be dropped, a byte array is moved out
  // rather than copied when no other value shares its buffer.
  std::vector<std::uint8_t> to_bytes(bool* ok = nullptr) const&;
  std::vector<std::uint8_t> to_bytes(bool* ok = nullptr) &&;
  // Numbers: integers and doubles as they are, booleans as -1 and 0, strings
  // that read as a number.
  double to_real(bool* ok = nullptr) const;
  std::int32_t to_integer(bool* ok = nullptr) const;  // saturating, NaN -> 0
  bool to_boolean(bool* ok = nullptr) const;          // non-zero is true
  std::u16string to_string(bool* ok = nullptr) const;  // UTF-16 text form
  // The UTF-16 text form, sharing the buffer of a string value rather than
  // copying it.
  SharedString to_shared_string(bool* ok = nullptr) const;
  ObjectRef to_object() const;  // null unless it holds an object

 private:
  Variant value_;
};

// How a member is reached.
enum class MemberKind { kMethod, kPropertyGet, kPropertyPut };

// What an invocation came to.
enum class AutomationStatus {
  kOk,
  kUnknownMember,    // no member of that name and kind
  kBadArguments,     // wrong number or kind of arguments
  kFailed,           // the member ran and failed
};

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

// True when two member names are equal without regard to ASCII case.
bool same_member_name(std::string_view a, std::string_view b);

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
};

// True when two member names are equal without regard to ASCII case; the
// bytes of a two-byte character never fold (values/case_fold.h).
bool same_member_name(std::string_view a, std::string_view b);

// A member name as one call site passes it, keeping the identifier it had
// in the class of the object last called through it: calls through objects
// of that class skip the name lookup. Safe to share between threads.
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
// to case). Registering an identifier again replaces its factory.
using AutomationFactory = std::function<std::shared_ptr<AutomationDispatch>()>;
void register_automation_class(std::string_view prog_id,
                               AutomationFactory factory);
void unregister_automation_class(std::string_view prog_id);

// The error code of the last failed operation on the calling thread
// (kNone until one fails; a successful operation does not reset it).
AutomationError last_automation_error();
void reset_automation_error();

// Objects of this process released while their thread held no object
// services: should stay 0, since objects are released before the services
// that created them are shut down.
int automation_late_releases();
// Automation objects alive in this process.
int automation_live_objects();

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

  // Member calls take the member's name; a MemberName kept at the call
  // site (a static constant, or a field of the caller) spares the name
  // lookup on every call after the first.

  // Method calls, by the kind of result wanted.
  void call(const MemberName& name,
            std::initializer_list<AutomationArgument> args = {});
  std::string call_text(const MemberName& name,
                        std::initializer_list<AutomationArgument> args = {});
  double call_real(const MemberName& name,
                   std::initializer_list<AutomationArgument> args = {});
  AutomationObject call_object(
      const MemberName& name,
      std::initializer_list<AutomationArgument> args = {});
  AutomationValue call_value(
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
  // Runs one member; false (and an error code) on any failure.
  bool invoke(const MemberName& name, MemberKind kind,
              std::initializer_list<AutomationArgument> args,
              AutomationValue& result);

  AutomationValue::ObjectRef object_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_AUTOMATION_H_
