// The test object and fixture the automation layer's tests share: a small
// object with one member of each shape, and start-up's object services with
// its class registered, all given back after each test.
#ifndef ZELVORA_TESTS_SUPPORT_TEST_OBJECT_TESTING_H_
#define ZELVORA_TESTS_SUPPORT_TEST_OBJECT_TESTING_H_

#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include "platform/automation/automation.h"
#include "platform/automation/object_services.h"
#include "tests/support/automation_testing.h"

namespace zelvora {


inline constexpr char kTestClass[] = "Zelvora.TestObject";
// "中文" in GBK.
inline constexpr char kChineseGbk[] = "\xD6\xD0\xCE\xC4";

// A small object with one member of each shape, remembering what reached it.
//   Echo(x)            method returning its argument
//   Caption            string property (read and write)
//   Item(i)            indexed property (read and write)
//   Count              method only, the number of items
//   Child / Nothing    methods returning a new object / a null reference
//   Fail, FailOwn, Throw, Exhaust  members that fail in different ways
//                      (FailOwn with the class's own status 42)
class TestObject : public AutomationDispatch {
 public:
  AutomationStatus invoke(std::string_view name, MemberKind kind,
                          std::span<const AutomationValue> args,
                          AutomationValue& result) override {
    calls.push_back({std::string(name), kind});
    last_args.assign(args.begin(), args.end());
    bool method = kind == MemberKind::kMethod;
    bool get = kind == MemberKind::kPropertyGet;
    bool put = kind == MemberKind::kPropertyPut;
    if (method && same_member_name(name, "Echo")) {
      if (args.size() != 1) return AutomationStatus::kBadArguments;
      result = args[0];
      return AutomationStatus::kOk;
    }
    if (same_member_name(name, "Caption") && (get || put)) {
      if (get && args.empty()) {
        result = caption;
        return AutomationStatus::kOk;
      }
      if (put && args.size() == 1) {
        caption = args[0].to_string();
        return AutomationStatus::kOk;
      }
      return AutomationStatus::kBadArguments;
    }
    if (same_member_name(name, "Item") && (get || put)) {
      if (get && args.size() == 1) {
        result = items[args[0].to_integer()];
        return AutomationStatus::kOk;
      }
      if (put && args.size() == 2) {
        items[args[0].to_integer()] = args[1];
        return AutomationStatus::kOk;
      }
      return AutomationStatus::kBadArguments;
    }
    if (method && same_member_name(name, "Count")) {
      result = static_cast<std::int32_t>(items.size());
      return AutomationStatus::kOk;
    }
    if (method && same_member_name(name, "Child")) {
      result = AutomationValue::ObjectRef(std::make_shared<TestObject>());
      return AutomationStatus::kOk;
    }
    if (method && same_member_name(name, "Nothing")) {
      result = AutomationValue::ObjectRef();
      return AutomationStatus::kOk;
    }
    if (method && same_member_name(name, "Fail")) {
      result = std::u16string(u"partial");  // must not leak out
      return AutomationStatus::kFailed;
    }
    if (method && same_member_name(name, "FailOwn")) {
      result = std::u16string(u"partial");  // must not leak out
      return class_status(42);
    }
    if (method && same_member_name(name, "Throw")) {
      throw std::runtime_error("member failed");
    }
    if (method && same_member_name(name, "Exhaust")) throw std::bad_alloc();
    return AutomationStatus::kUnknownMember;
  }

  struct Call {
    std::string name;
    MemberKind kind;
  };
  std::vector<Call> calls;
  std::vector<AutomationValue> last_args;
  std::u16string caption;
  std::map<std::int32_t, AutomationValue> items;
};

inline TestObject& test_object(const AutomationObject& holder) {
  return *static_cast<TestObject*>(holder.reference().get());
}

// Start-up's services plus the test class, all given back afterwards.
class AutomationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OleInitialize();
    register_automation_class(
        kTestClass, [] { return std::make_shared<TestObject>(); });
    reset_automation_error();
    live_before_ = AutomationTesting::live_objects();
    late_before_ = AutomationTesting::late_releases();
  }
  void TearDown() override {
    unregister_automation_class(kTestClass);
    while (object_services_depth() > 0) CoUninitialize();
  }

  AutomationObject make() {
    AutomationObject holder;
    EXPECT_TRUE(holder.create(kTestClass));
    return holder;
  }

  int live_before_ = 0;
  int late_before_ = 0;
};

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_TEST_OBJECT_TESTING_H_
