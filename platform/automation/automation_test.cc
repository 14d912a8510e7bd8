#include "platform/automation/automation.h"

#include <functional>
#include <map>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include "platform/automation/automation_testing.h"
#include "platform/automation/object_services.h"

namespace zelvora {
namespace {

constexpr char kTestClass[] = "Zelvora.TestObject";
// "中文" in GBK.
constexpr char kChineseGbk[] = "\xD6\xD0\xCE\xC4";

// A small object with one member of each shape, remembering what reached it.
//   Echo(x)            method returning its argument
//   Caption            string property (read and write)
//   Item(i)            indexed property (read and write)
//   Count              method only, the number of items
//   Child / Nothing    methods returning a new object / a null reference
//   Fail, Throw, Exhaust  members that fail in different ways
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

TestObject& test_object(const AutomationObject& holder) {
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

// ---- Creation ----

TEST_F(AutomationTest, CreatesByIdentifierInAnyCase) {
  for (const char* id : {"Zelvora.TestObject", "zelvora.testobject",
                         "ZELVORA.TESTOBJECT"}) {
    AutomationObject holder;
    EXPECT_TRUE(holder.create(id)) << id;
    EXPECT_FALSE(holder.is_empty()) << id;
  }
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);
}

TEST_F(AutomationTest, FailedCreationLeavesHolderAsItWas) {
  AutomationObject holder = make();
  const AutomationValue::ObjectRef before = holder.reference();
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* id;
    AutomationError error;
  };
  const Case cases[] = {
      {"unknown identifier", [] {}, "Zelvora.NoSuchClass",
       AutomationError::kUnknownClass},
      {"identifier with extra text", [] {}, "Zelvora.TestObject.1",
       AutomationError::kUnknownClass},
      {"after unregistering", [] { unregister_automation_class(kTestClass); },
       kTestClass, AutomationError::kUnknownClass},
      {"without services",
       [] {
         register_automation_class(
             kTestClass, [] { return std::make_shared<TestObject>(); });
         while (object_services_depth() > 0) CoUninitialize();
       },
       kTestClass, AutomationError::kServicesNotInitialised},
  };
  for (const Case& c : cases) {
    c.prepare();
    reset_automation_error();
    EXPECT_FALSE(holder.create(c.id)) << c.what;
    EXPECT_EQ(holder.reference(), before) << c.what;
    EXPECT_EQ(last_automation_error(), c.error) << c.what;
  }
  OleInitialize();  // so the object is released in order
}

TEST_F(AutomationTest, FactoryFailuresAreSilent) {
  register_automation_class("Zelvora.Null", [] { return nullptr; });
  register_automation_class("Zelvora.Throws",
                            []() -> std::shared_ptr<AutomationDispatch> {
                              throw std::runtime_error("cannot make");
                            });
  for (const char* id : {"Zelvora.Null", "Zelvora.Throws"}) {
    AutomationObject holder;
    reset_automation_error();
    EXPECT_FALSE(holder.create(id)) << id;
    EXPECT_TRUE(holder.is_empty()) << id;
    EXPECT_EQ(last_automation_error(), AutomationError::kFailed) << id;
    unregister_automation_class(id);
  }
}

TEST_F(AutomationTest, RegisteringAgainReplacesTheFactory) {
  int made = 0;
  register_automation_class("zelvora.TESTOBJECT", [&made] {
    ++made;
    return std::make_shared<TestObject>();
  });
  AutomationObject holder = make();
  EXPECT_EQ(made, 1);
}

TEST_F(AutomationTest, ServicesBelongToTheCallingThread) {
  bool created = true;
  AutomationError error = AutomationError::kNone;
  std::thread other([&] {
    AutomationObject holder;
    created = holder.create(kTestClass);
    error = last_automation_error();
  });
  other.join();
  EXPECT_FALSE(created);
  EXPECT_EQ(error, AutomationError::kServicesNotInitialised);
  // The other thread's failure is not this thread's error.
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);
}

TEST_F(AutomationTest, ThreadsShareTheRegistry) {
  std::vector<std::thread> threads;
  std::vector<int> created(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &created] {
      CoInitialize();
      std::string own = "Zelvora.Thread" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        register_automation_class(
            own, [] { return std::make_shared<TestObject>(); });
        AutomationObject mine;
        AutomationObject shared;
        if (mine.create(own) && shared.create(kTestClass)) ++created[t];
        unregister_automation_class(own);
      }
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(created, std::vector<int>(4, 200));
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  EXPECT_EQ(AutomationTesting::late_releases(), late_before_);
}

// Ignoring case never folds a byte of a two-byte character: 81 61 and 81 41
// are two different characters.
TEST_F(AutomationTest, IdentifiersKeepTwoByteCharactersApart) {
  const std::string id = "Zelvora.\x81" "a";
  register_automation_class(id, [] { return std::make_shared<TestObject>(); });
  struct Case {
    const char* id;
    bool created;
  };
  const Case cases[] = {
      {"ZELVORA.\x81" "a", true},
      {"zelvora.\x81" "a", true},
      {"Zelvora.\x81" "A", false},
  };
  for (const Case& c : cases) {
    AutomationObject holder;
    EXPECT_EQ(holder.create(c.id), c.created) << c.id;
  }
  unregister_automation_class(id);
}

TEST(SameMemberNameTest, FoldsOnlyLettersOfTheirOwn) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"Caption", "cAPTION", true},
      {"Caption", "Captio", false},
      {"\x81" "a", "\x81" "A", false},
      {"X\x81" "a", "x\x81" "a", true},
      {"[", "{", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(same_member_name(c.a, c.b), c.same) << c.a << " " << c.b;
  }
}

// ---- Member calls ----

TEST_F(AutomationTest, MemberNamesMatchInAnyCase) {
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
  holder.put("Count", {5});
  EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
  EXPECT_EQ(test_object(holder).calls.back().kind, MemberKind::kPropertyPut);
}

TEST_F(AutomationTest, IndexesComeFirstAndValueLast) {
  AutomationObject holder = make();
  holder.put("Item", {7, "seven"});
  const std::vector<AutomationValue>& args = test_object(holder).last_args;
  ASSERT_EQ(args.size(), 2u);
  EXPECT_EQ(args[0].variant(), AutomationValue::Variant(std::int32_t{7}));
  EXPECT_EQ(args[1].variant(), AutomationValue::Variant(u"seven"));

  EXPECT_EQ(holder.get_text("item", {7}), "seven");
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
  TabledObject(const MemberTable& table, std::u16string tag)
      : table_(table), tag_(std::move(tag)) {}

  const MemberTable* members() const override { return &table_; }

  AutomationStatus invoke_member(int id, MemberKind kind,
                                 std::span<const AutomationValue> args,
                                 AutomationValue& result) override {
    const std::u16string name = names[id];
    if (name == u"Args" && kind == MemberKind::kMethod) {
      args_seen = args.data();
      result = static_cast<std::int32_t>(args.size());
    } else if (name == u"Tag" && kind == MemberKind::kPropertyGet) {
      result = tag_ + u":" + name;
    } else if (name == u"Name" && kind == MemberKind::kMethod) {
      result = tag_ + u":" + name;
    } else {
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
      const std::string expected = object.reference() == first ? "first" : "second";
      EXPECT_EQ(object.get_text(tag), expected + ":Tag");
      // A property read reaches the method Name.
      EXPECT_EQ(object.get_text(name), expected + ":Name");
      EXPECT_EQ(object.call_text("nAmE"), expected + ":Name");
      reset_automation_error();
      EXPECT_EQ(object.get_text(missing), "");
      EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
      // The name-based entry point looks names up in the same table.
      AutomationValue result;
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
  EXPECT_EQ(AutomationTesting::call_real(holder, "Args", arguments), 5);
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
    holder.call("Echo", {c.argument});
    const std::vector<AutomationValue>& args = test_object(holder).last_args;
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
  const char16_t* text = std::get<SharedString>(big.variant()).view().data();
  holder.call("Echo", {big});
  const std::vector<AutomationValue>& args = test_object(holder).last_args;
  ASSERT_EQ(args.size(), 1u);
  EXPECT_EQ(args[0].to_shared_string().view().data(), text);
  EXPECT_EQ(args[0].to_string(), std::u16string(100000, u'x'));
  // Other kinds give their text form.
  bool ok = false;
  EXPECT_EQ(AutomationValue(std::int32_t{12}).to_shared_string(&ok).view(),
            u"12");
  EXPECT_TRUE(ok);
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
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {"1.5"}), 1.5);
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {true}), -1.0);

  AutomationValue value = AutomationTesting::call_value(holder, "Echo", {2.5});
  EXPECT_EQ(value.variant(), AutomationValue::Variant(2.5));
  holder.put("Item", {1, AutomationValue(AutomationValue::ByteArray{0, 1})});
  EXPECT_EQ(holder.get_value("Item", {1}).to_bytes(),
            (AutomationValue::ByteArray{0, 1}));

  AutomationObject child = holder.call_object("Child");
  EXPECT_FALSE(child.is_empty());
  EXPECT_NE(child.reference(), holder.reference());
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
    AutomationObject holder = *c.holder;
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
  EXPECT_EQ(AutomationTesting::call_real(holder, "Echo", {"abc"}), 0);
  EXPECT_EQ(last_automation_error(), AutomationError::kBadResult);
  reset_automation_error();
  EXPECT_TRUE(holder.call_object("Echo", {std::int32_t{5}}).is_empty());
  EXPECT_EQ(last_automation_error(), AutomationError::kBadResult);
  reset_automation_error();
  EXPECT_EQ(holder.call_text("Child"), "");
  EXPECT_EQ(last_automation_error(), AutomationError::kBadResult);
}

TEST_F(AutomationTest, SuccessDoesNotResetTheErrorCode) {
  AutomationObject holder = make();
  holder.call("NoSuchMember");
  EXPECT_EQ(holder.call_text("Echo", {"ok"}), "ok");
  EXPECT_EQ(last_automation_error(), AutomationError::kUnknownMember);
}

// ---- Holders and release ----

TEST_F(AutomationTest, CopiesShareOneObjectReleasedOnce) {
  AutomationObject first = make();
  AutomationObject second = first;
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_ + 1);
  second.put("Caption", {"shared"});
  EXPECT_EQ(first.get_text("Caption"), "shared");

  first.clear();
  EXPECT_TRUE(first.is_empty());
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_ + 1);  // second holds it
  EXPECT_EQ(second.get_text("Caption"), "shared");
  second.clear();
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  second.clear();  // clearing an empty holder does nothing
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);

  AutomationObject copy_of_empty = second;
  EXPECT_TRUE(copy_of_empty.is_empty());
}

TEST_F(AutomationTest, ObjectsReleasedInOrderAreNotLate) {
  CoInitialize();  // a user of objects nests inside start-up
  {
    AutomationObject holder = make();
    AutomationObject child = holder.call_object("Child");
    holder.call("Echo", {child});
  }
  CoUninitialize();
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  EXPECT_EQ(AutomationTesting::late_releases(), late_before_);
}

TEST_F(AutomationTest, ObjectOutlivingItsServicesIsCountedLate) {
  AutomationObject holder = make();
  while (object_services_depth() > 0) CoUninitialize();
  holder.clear();
  EXPECT_EQ(AutomationTesting::late_releases(), late_before_ + 1);
}

}  // namespace
}  // namespace zelvora
