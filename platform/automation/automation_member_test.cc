// Calling members of automation objects by name: look-up, arguments,
// results and failures.
#include "platform/automation/automation.h"

#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

#include <gtest/gtest.h>

#include "tests/support/test_object_testing.h"

namespace zelvora {
namespace {

// ---- Member calls ----

TEST_F(AutomationTest, MemberNamesMatchInAnyCase) {
  // The write and the reads use differently cased names yet reach the same property and method, so
  // member look-up ignores letter case; call_text returning its argument shows Echo matched as
  // "eChO".
  AutomationObject holder = make();
  holder.put("CAPTION", {"one"});
  EXPECT_EQ(holder.get_text("caption"), "one");
  EXPECT_EQ(holder.call_text("eChO", {"two"}), "two");
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);
}

TEST_F(AutomationTest, PropertyReadReachesMethodWithoutIndexes) {
  AutomationObject holder = make();
  holder.put("Item", {1, "a"});
  holder.put("Item", {2, "b"});
  // The two puts are calls 0 and 1. Reading count first tries a property get (call 2). It is then
  // retried as a method (call 3), which answers 2 after the two writes.
  EXPECT_EQ(holder.get_real("count"), 2);
  ASSERT_EQ(test_object(holder).calls.size(), 4u);
  EXPECT_EQ(test_object(holder).calls[2].kind, MemberKind::kPropertyGet);
  EXPECT_EQ(test_object(holder).calls[3].kind, MemberKind::kMethod);
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);

  // With an index the read stays a property read and fails.
  EXPECT_EQ(holder.get_real("Count", {1}), 0);
  EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
  EXPECT_EQ(test_object(holder).calls.back().kind, MemberKind::kPropertyGet);

  // A write never turns into a method call.
  reset_automation_error();
  // The failed put is recorded as a property put and nothing follows it, so writes have no method
  // fallback.
  holder.put("Count", {5});
  EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
  EXPECT_EQ(test_object(holder).calls.back().kind, MemberKind::kPropertyPut);
}

TEST_F(AutomationTest, IndexesComeFirstAndValueLast) {
  AutomationObject holder = make();
  holder.put("Item", {7, "seven"});
  const std::vector<AutomationValue>& args = test_object(holder).last_args;
  ASSERT_EQ(args.size(), 2u);
  // The integer index arrives as a 32-bit integer and the text as a UTF-16 string, in the order
  // the caller listed them.
  EXPECT_EQ(args[0].variant(), AutomationValue::Variant(std::int32_t{7}));
  EXPECT_EQ(args[1].variant(), AutomationValue::Variant(u"seven"));

  EXPECT_EQ(holder.get_text("item", {7}), "seven");
  // Reading an index that was never written gives empty text, and no error is recorded.
  EXPECT_EQ(holder.get_text("Item", {8}), "");  // never written: empty
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);
  // A write with no value at all is refused before it reaches the object.
  holder.put("Item", {});
  EXPECT_EQ(last_automation_error(), AutomationError::kBadArguments);
}

// Objects of two classes that run their members by identifier, with the
// same names in a different order:
//   Name      the member's name as the class declares it
//   Tag       property: which class answered
//   Args(x…)  method: where its arguments lie
class TabledObject : public AutomationDispatch {
 public:
  // table_ keeps only a reference, so the table must outlive the object; the namespace-level
  // kFirstTable and kSecondTable do.
  TabledObject(const MemberTable& table, std::u16string tag)
      : table_(table), tag_(std::move(tag)) {}

  // The automation layer resolves names to ids through this table; invoke_member then receives the
  // id.
  const MemberTable* members() const override { return &table_; }

  AutomationStatus invoke_member(int id, MemberKind kind,
                                 std::span<const AutomationValue> args,
                                 AutomationValue& result) override {
    // names must list the table's names in the table's order, because the id is used as an index
    // into it.
    const std::u16string name = names[id];
    if (name == u"Args" && kind == MemberKind::kMethod) {
      // Records where the arguments lie, so a test can check that they are read in place.
      args_seen = args.data();
      result = static_cast<std::int32_t>(args.size());
    } else if (name == u"Tag" && kind == MemberKind::kPropertyGet) {
      result = tag_ + u":" + name;
    } else if (name == u"Name" && kind == MemberKind::kMethod) {
      result = tag_ + u":" + name;
    } else {
      // Any other name and kind pairing is refused; reading Name as a property lands here, and the
      // layer then retries it as a method.
      return AutomationStatus::kUnknownMember;
    }
    return AutomationStatus::kOk;
  }

  std::vector<std::u16string> names;
  const AutomationValue* args_seen = nullptr;

 private:
  const MemberTable& table_;
  std::u16string tag_;
};

// The same three names in different orders: Tag is id 1 in the first table, but id 1 is Name in
// the second. An id reused across the classes would reach the wrong member.
const MemberTable kFirstTable{"Name", "Tag", "Args"};
const MemberTable kSecondTable{"Args", "Name", "Tag"};

TEST_F(AutomationTest, NamesResolvedOncePerCallSiteStillReachEachClass) {
  auto first = std::make_shared<TabledObject>(kFirstTable, u"first");
  first->names = {u"Name", u"Tag", u"Args"};
  auto second = std::make_shared<TabledObject>(kSecondTable, u"second");
  second->names = {u"Args", u"Name", u"Tag"};
  const AutomationObject objects[] = {AutomationObject(first),
                                      AutomationObject(second)};
  // One call site each, used on both classes in turn, twice over.
  const MemberName tag("TAG");
  const MemberName name("name");
  const MemberName missing("Missing");
  for (int round = 0; round < 2; ++round) {
    for (AutomationObject object : objects) {
      // Which object this is decides the tag each member should answer with.
      const std::string expected = object.reference() == first ? "first" : "second";
      EXPECT_EQ(object.get_text(tag), expected + ":Tag");
      // A property read reaches the method Name.
      EXPECT_EQ(object.get_text(name), expected + ":Name");
      EXPECT_EQ(object.call_text("nAmE"), expected + ":Name");
      // A success does not clear the error code, so it is reset before the failing read is
      // checked.
      reset_automation_error();
      EXPECT_EQ(object.get_text(missing), "");
      EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
      // The name-based entry point looks names up in the same table.
      AutomationValue result;
      // The dispatch's own name-based entry point, given lower-case "tag", must find the same
      // member through members().
      EXPECT_EQ(object.reference()->invoke("tag", MemberKind::kPropertyGet,
                                           {}, result),
                AutomationStatus::kOk);
      EXPECT_EQ(result.to_text(), expected + ":Tag");
    }
  }
}

TEST_F(AutomationTest, ArgumentsAreReadWhereTheCallerHasThem) {
  auto object = std::make_shared<TabledObject>(kFirstTable, u"first");
  object->names = {u"Name", u"Tag", u"Args"};
  AutomationObject holder(object);
  const std::initializer_list<AutomationArgument> arguments = {
      std::int32_t{7}, "text", true, 2.5, AutomationValue()};
  // All five arguments count, the empty value included, so Args answers 5.
  EXPECT_EQ(AutomationTesting::call_real(holder, "Args", arguments), 5);
  // The object saw the caller's list itself, so no argument array was built between the caller and
  // the object.
  EXPECT_EQ(object->args_seen, arguments.begin());
}

TEST_F(AutomationTest, ArgumentsReachTheObjectConverted) {
  AutomationObject holder = make();
  AutomationObject other = make();
  const std::string gbk_text = kChineseGbk;
  const AutomationValue::ByteArray bytes = {0x00, 0xFF, 0x41};
  struct Case {
    const char* what;
    AutomationArgument argument;
    AutomationValue::Variant expected;
  };
  // Empty text stays an empty string rather than an empty value. An empty holder becomes a null
  // reference, and a byte array arrives unchanged.
  const Case cases[] = {
      {"GBK literal", AutomationArgument(kChineseGbk), u"中文"},
      {"GBK text", AutomationArgument(gbk_text), u"中文"},
      {"empty text", AutomationArgument(""), u""},
      {"integer", AutomationArgument(std::int32_t{-5}), std::int32_t{-5}},
      {"boolean", AutomationArgument(true), true},
      {"real", AutomationArgument(2.5), 2.5},
      {"object", AutomationArgument(other), other.reference()},
      {"empty object", AutomationArgument(AutomationObject()),
       AutomationValue::ObjectRef()},
      {"byte array", AutomationArgument(AutomationValue(bytes)), bytes},
  };
  for (const Case& c : cases) {
    // Echo keeps the arguments it was given in last_args, one per call here.
    holder.call("Echo", {c.argument});
    const std::vector<AutomationValue>& args = test_object(holder).last_args;
    // Each check carries c.what, so a failure names its case.
    ASSERT_EQ(args.size(), 1u) << c.what;
    EXPECT_EQ(args[0].variant(), c.expected) << c.what;
  }
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);
}

// A string value reaches the object without its text being copied, and the
// object's shared form of it is the same buffer too.
TEST_F(AutomationTest, StringArgumentsShareTheirBuffer) {
  AutomationObject holder = make();
  const AutomationValue big(std::u16string(100000, u'x'));
  // Records the address of the string's buffer before the call.
  const char16_t* text = std::get<SharedString>(big.variant()).view().data();
  holder.call("Echo", {big});
  const std::vector<AutomationValue>& args = test_object(holder).last_args;
  ASSERT_EQ(args.size(), 1u);
  // The same address comes back from the object's argument, so the 100000 units were passed
  // without a copy.
  EXPECT_EQ(args[0].to_shared_string().view().data(), text);
  EXPECT_EQ(args[0].to_string(), std::u16string(100000, u'x'));
  // Other kinds give their text form.
  bool ok = false;
  EXPECT_EQ(AutomationValue(std::int32_t{12}).to_shared_string(&ok).view(),
            u"12");
  EXPECT_TRUE(ok);
  // A null reference has no text form. to_shared_string goes to to_string, then to to_text, which
  // fails for an object, giving empty text and ok false.
  EXPECT_EQ(AutomationValue(AutomationValue::ObjectRef()).to_shared_string(&ok)
                .view(),
            u"");
  EXPECT_FALSE(ok);
}

TEST_F(AutomationTest, ResultsComeBackInTheKindAskedFor) {
  AutomationObject holder = make();
  // Text results: UTF-16 strings come back as GBK, numbers as short text.
  struct TextCase {
    AutomationValue result;
    std::string text;
  };
  // 3.0 prints as "3" and 0.1 as "0.1", the shortest forms that read back as the same double.
  const TextCase text_cases[] = {
      {AutomationValue(std::u16string(u"中文")), kChineseGbk},
      {AutomationValue(std::int32_t{42}), "42"},
      {AutomationValue(3.0), "3"},
      {AutomationValue(0.1), "0.1"},
      {AutomationValue(true), "True"},
  };
  for (const TextCase& c : text_cases) {
    EXPECT_EQ(holder.call_text("Echo", {c.result}), c.text) << c.text;
  }
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {std::int32_t{7}}),
            7.0);
  // The text "1.5" is parsed into a number, and true becomes -1.
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {"1.5"}), 1.5);
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {true}), -1.0);

  AutomationValue value = AutomationTesting::call_value(holder, "Echo", {2.5});
  EXPECT_EQ(value.variant(), AutomationValue::Variant(2.5));
  // A byte array written at index 1 reads back with the same bytes.
  holder.put("Item", {1, AutomationValue(AutomationValue::ByteArray{0, 1})});
  EXPECT_EQ(holder.get_value("Item", {1}).to_bytes(),
            (AutomationValue::ByteArray{0, 1}));

  AutomationObject child = holder.call_object("Child");
  EXPECT_FALSE(child.is_empty());
  EXPECT_NE(child.reference(), holder.reference());
  // Echo given the holder returns the very same object, not a new one.
  EXPECT_EQ(holder.call_object("Echo", {holder}).reference(),
            holder.reference());
  EXPECT_TRUE(holder.get_object("Nothing").is_empty());
  holder.call("Count");  // a result nobody asked for is dropped
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);
}

// Every way of reaching a member that can fail gives the empty result of each
// kind and records why.
TEST_F(AutomationTest, FailuresGiveEmptyResultsAndAnErrorCode) {
  AutomationObject object = make();
  AutomationObject empty;
  struct Case {
    const char* what;
    const AutomationObject* holder;
    const char* member;
    AutomationError error;
  };
  // Echo with no arguments is the wrong-arguments case. Exhaust runs out of memory and is reported
  // as a plain failure.
  const Case cases[] = {
      {"empty holder", &empty, "Echo", AutomationError::kEmptyHolder},
      {"unknown member", &object, "NoSuchMember",
       AutomationError::kUnknownMember},
      {"wrong arguments", &object, "Echo", AutomationError::kBadArguments},
      {"member fails", &object, "Fail", AutomationError::kFailed},
      {"member throws", &object, "Throw", AutomationError::kFailed},
      {"out of memory", &object, "Exhaust", AutomationError::kFailed},
  };
  for (const Case& c : cases) {
    // A copy of the case's holder, which each lambda below captures by reference.
    AutomationObject holder = *c.holder;
    // Each entry runs one way of reaching the member and returns true when it got that kind's
    // empty result; call's own result is not checked here.
    const std::vector<std::pair<const char*, std::function<bool()>>> kinds = {
        {"call", [&] { holder.call(c.member); return true; }},
        {"call_text", [&] { return holder.call_text(c.member).empty(); }},
        {"call_real",
         [&] { return AutomationTesting::call_real(holder, c.member) == 0; }},
        {"call_object",
         [&] { return holder.call_object(c.member).is_empty(); }},
        {"call_value",
         [&] {
           return AutomationTesting::call_value(holder, c.member).is_empty();
         }},
        {"get_text", [&] { return holder.get_text(c.member).empty(); }},
        {"get_real", [&] { return holder.get_real(c.member) == 0; }},
        {"get_object", [&] { return holder.get_object(c.member).is_empty(); }},
        {"get_value", [&] { return holder.get_value(c.member).is_empty(); }},
    };
    for (const auto& [kind, run] : kinds) {
      // Reset before each kind, so the error checked is the one this call recorded and not one
      // left over.
      reset_automation_error();
      EXPECT_TRUE(run()) << c.what << " / " << kind;
      EXPECT_EQ(last_automation_error(), c.error) << c.what << " / " << kind;
    }
  }
  // An empty holder also takes writes silently.
  reset_automation_error();
  AutomationObject holder;
  holder.put("Caption", {"x"});
  EXPECT_EQ(last_automation_error(), AutomationError::kEmptyHolder);
}

TEST_F(AutomationTest, ResultOfTheWrongKindIsAnEmptyResult) {
  AutomationObject holder = make();
  // "abc" does not read as a number, so the call works but its result cannot become a real, and
  // kBadResult is recorded.
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {"abc"}), 0);
  EXPECT_EQ(last_automation_error(), AutomationError::kBadResult);
  reset_automation_error();
  EXPECT_TRUE(holder.call_object("Echo", {std::int32_t{5}}).is_empty());
  EXPECT_EQ(last_automation_error(), AutomationError::kBadResult);
  reset_automation_error();
  // Child returns an object, which has no text form.
  EXPECT_EQ(holder.call_text("Child"), "");
  EXPECT_EQ(last_automation_error(), AutomationError::kBadResult);
}

TEST_F(AutomationTest, SuccessDoesNotResetTheErrorCode) {
  AutomationObject holder = make();
  holder.call("NoSuchMember");
  // This successful call leaves the earlier kUnknownMember in place, which is why the other tests
  // reset the error before each check.
  EXPECT_EQ(holder.call_text("Echo", {"ok"}), "ok");
  EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
}

}  // namespace
}  // namespace zelvora
