// The values that pass between the automation layer's callers and its
// objects: shared UTF-16 strings, shared byte arrays, and the variant that
// holds one of them or a number, a boolean or an object reference, with its
// coercions to each kind. Text crosses into and out of the tool's code page
// (GBK) here.
#ifndef ZELVORA_PLATFORM_AUTOMATION_AUTOMATION_VALUE_H_
#define ZELVORA_PLATFORM_AUTOMATION_AUTOMATION_VALUE_H_

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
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
//
// As an argument of a member call a value is made from the caller's value:
// a Text (std::string or a literal) becomes a UTF-16 string decoded from
// GBK, an Integer a 32-bit integer, a Boolean an automation boolean, a Real
// a double, an AutomationObject (platform/automation/automation.h) its reference. The
// callee reads the caller's values in place: nothing is copied on the way.
class AutomationValue {
 public:
  using ByteArray = SharedBytes;
  using ObjectRef = std::shared_ptr<AutomationDispatch>;
  using Variant = std::variant<std::monostate, bool, std::int32_t, double,
                               SharedString, ObjectRef, ByteArray>;

  AutomationValue() = default;
  AutomationValue(const std::string& gbk_text);
  AutomationValue(const char* gbk_text);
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

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_AUTOMATION_AUTOMATION_VALUE_H_
