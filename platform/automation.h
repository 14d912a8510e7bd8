// Late-bound automation objects: the only way the web and expression code
// reach their platform objects. An object is made from a programmatic
// identifier and spoken to by member name; nothing here throws, prints or
// stops. A failed operation, and any call on an empty holder, gives the empty
// result of the kind asked for and records an error code for the calling
// thread (last_automation_error), which the tool itself never reads.
#ifndef ZELVORA_PLATFORM_AUTOMATION_H_
#define ZELVORA_PLATFORM_AUTOMATION_H_

#include <algorithm>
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
class AutomationValue {
 public:
  using ByteArray = SharedBytes;
  using ObjectRef = std::shared_ptr<AutomationDispatch>;
  using Variant = std::variant<std::monostate, bool, std::int32_t, double,
                               SharedString, ObjectRef, ByteArray>;

  AutomationValue() = default;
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

// The interface a platform object implements. `name` is compared without
// regard to case by the implementation (same_member_name). For a property
// write the index arguments come first and the value last. On kOk `result`
// holds the member's result (empty for none).
class AutomationDispatch {
 public:
  AutomationDispatch();
  virtual ~AutomationDispatch();
  AutomationDispatch(const AutomationDispatch&) = delete;
  AutomationDispatch& operator=(const AutomationDispatch&) = delete;

  virtual AutomationStatus invoke(std::string_view name, MemberKind kind,
                                  std::span<const AutomationValue> args,
                                  AutomationValue& result) = 0;
};

// True when two member names are equal without regard to ASCII case; the
// bytes of a two-byte character never fold (values/case_fold.h).
bool same_member_name(std::string_view a, std::string_view b);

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

class AutomationObject;

// An argument of a member call, converted as the caller's value says: a Text
// (std::string or a literal) becomes a UTF-16 string decoded from GBK, an
// Integer a 32-bit integer, a Boolean an automation boolean, a Real a
// double, an AutomationObject its reference, an AutomationValue itself.
class AutomationArgument {
 public:
  AutomationArgument(const std::string& text);
  AutomationArgument(const char* text);
  AutomationArgument(std::int32_t number) : value_(number) {}
  AutomationArgument(bool flag) : value_(flag) {}
  AutomationArgument(double number) : value_(number) {}
  AutomationArgument(const AutomationObject& object);
  AutomationArgument(const AutomationValue& value) : value_(value) {}

  const AutomationValue& value() const { return value_; }

 private:
  AutomationValue value_;
};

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

  // Method calls, by the kind of result wanted.
  void call(std::string_view name,
            std::initializer_list<AutomationArgument> args = {});
  std::string call_text(std::string_view name,
                        std::initializer_list<AutomationArgument> args = {});
  double call_real(std::string_view name,
                   std::initializer_list<AutomationArgument> args = {});
  AutomationObject call_object(
      std::string_view name,
      std::initializer_list<AutomationArgument> args = {});
  AutomationValue call_value(
      std::string_view name,
      std::initializer_list<AutomationArgument> args = {});

  // Property reads, with optional index arguments. A read also reaches a
  // method of that name when no index is given.
  std::string get_text(std::string_view name,
                       std::initializer_list<AutomationArgument> indexes = {});
  double get_real(std::string_view name,
                  std::initializer_list<AutomationArgument> indexes = {});
  AutomationObject get_object(
      std::string_view name,
      std::initializer_list<AutomationArgument> indexes = {});
  AutomationValue get_value(
      std::string_view name,
      std::initializer_list<AutomationArgument> indexes = {});

  // Property write: index arguments first, the value last.
  void put(std::string_view name,
           std::initializer_list<AutomationArgument> indexes_then_value);

 private:
  // Runs one member; false (and an error code) on any failure.
  bool invoke(std::string_view name, MemberKind kind,
              std::initializer_list<AutomationArgument> args,
              AutomationValue& result);

  AutomationValue::ObjectRef object_;
};

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_AUTOMATION_H_
