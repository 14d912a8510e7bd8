// Creating automation objects by identifier, and their holders and release.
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

// ---- Creation ----

TEST_F(AutomationTest, CreatesByIdentifierInAnyCase) {
  // The same class is created under three spellings that differ only in letter case.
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
  // Every failing create below must leave this reference in the holder.
  const AutomationValue::ObjectRef before = holder.reference();
  struct Case {
    const char* what;
    std::function<void()> prepare;
    const char* id;
    AutomationError error;
  };
  // The cases run in order and build on each other: the third unregisters the class and the fourth
  // registers it again.
  const Case cases[] = {
      {"unknown identifier", [] {}, "Zelvora.NoSuchClass",
       AutomationError::kUnknownClass},
      {"identifier with extra text", [] {}, "Zelvora.TestObject.1",
       AutomationError::kUnknownClass},
      {"after unregistering", [] { unregister_automation_class(kTestClass); },
       kTestClass, AutomationError::kUnknownClass},
      {"without services",
       [] {
         // The class is registered again, so the only thing missing in this case is the services.
         register_automation_class(
             kTestClass, [] { return std::make_shared<TestObject>(); });
         while (object_services_depth() > 0) CoUninitialize();
       },
       kTestClass, AutomationError::kServicesNotInitialised},
  };
  for (const Case& c : cases) {
    // prepare runs before the error is reset, so nothing it records is left to be seen.
    c.prepare();
    reset_automation_error();
    EXPECT_FALSE(holder.create(c.id)) << c.what;
    EXPECT_EQ(holder.reference(), before) << c.what;
    EXPECT_EQ(last_automation_error(), c.error) << c.what;
  }
  OleInitialize();  // so the object is released in order
}

TEST_F(AutomationTest, FactoryFailuresAreSilent) {
  // One factory returns null and one throws; create reports both as kFailed, leaves the holder
  // empty, and lets no exception out.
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
    // Each class is removed after its check, so later tests start from the same registry.
    unregister_automation_class(id);
  }
}

TEST_F(AutomationTest, RegisteringAgainReplacesTheFactory) {
  int made = 0;
  // This factory counts its uses. made reaching 1 after make() shows it replaced the earlier
  // factory even though the id is cased differently.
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
  // The new thread never initialised services, so its create fails. It writes through references
  // that are read only after join.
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
      // Each thread starts its own services, because services belong to the thread that started
      // them.
      CoInitialize();
      std::string own = "Zelvora.Thread" + std::to_string(t);
      for (int i = 0; i < 200; ++i) {
        register_automation_class(
            own, [] { return std::make_shared<TestObject>(); });
        AutomationObject mine;
        AutomationObject shared;
        // Each round both creates this thread's own class and creates the shared class while the
        // other threads register and remove theirs.
        if (mine.create(own) && shared.create(kTestClass)) ++created[t];
        unregister_automation_class(own);
      }
      CoUninitialize();
    });
  }
  for (std::thread& thread : threads) thread.join();
  // All 200 rounds of every thread succeeded.
  EXPECT_EQ(created, std::vector<int>(4, 200));
  // Each round's holders are released at the end of the round, before CoUninitialize, so no
  // objects remain and none were released late.
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  EXPECT_EQ(AutomationTesting::late_releases(), late_before_);
}

// Ignoring case never folds a byte of a two-byte character: 81 61 and 81 41
// are two different characters.
TEST_F(AutomationTest, IdentifiersKeepTwoByteCharactersApart) {
  // The literal is split so that "a" is not read as part of the hex escape; "\x81a" would be one
  // escape.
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

// ---- What a call came to ----

// call returns the status of the call, a status of the class's own
// included, and records an error code for every failure as before.
TEST_F(AutomationTest, CallReturnsTheStatusOfTheCall) {
  AutomationObject holder = make();
  struct Case {
    const char* member;
    std::vector<AutomationArgument> args;
    AutomationStatus status;
    AutomationError error;
  };
  // FailOwn's own status comes back from call unchanged, while the error code records only
  // kFailed.
  const Case cases[] = {
      {"Echo", {1}, AutomationStatus::kOk, AutomationError::kNone},
      {"Echo", {}, AutomationStatus::kBadArguments,
       AutomationError::kBadArguments},
      {"NoSuchMember", {}, AutomationStatus::kUnknownMember,
       AutomationError::kUnknownMember},
      {"Fail", {}, AutomationStatus::kFailed, AutomationError::kFailed},
      {"FailOwn", {}, class_status(42), AutomationError::kFailed},
      {"Throw", {}, AutomationStatus::kFailed, AutomationError::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    reset_automation_error();
    // Cases without arguments call with no list at all.
    const AutomationStatus status = c.args.empty()
                                        ? holder.call(c.member)
                                        : holder.call(c.member, {c.args[0]});
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(last_automation_error(), c.error);
  }
  AutomationObject empty;
  reset_automation_error();
  // An empty holder's call returns kFailed, while the error code tells the reason apart.
  EXPECT_EQ(empty.call("Echo", {1}), AutomationStatus::kFailed);
  EXPECT_EQ(last_automation_error(), AutomationError::kEmptyHolder);
  // A class's own statuses stand apart from the four and from each other.
  EXPECT_EQ(class_status_code(class_status(0)), 0);
  EXPECT_EQ(class_status_code(class_status(42)), 42);
  EXPECT_NE(class_status(0), class_status(1));
  for (AutomationStatus plain :
       {AutomationStatus::kOk, AutomationStatus::kUnknownMember,
        AutomationStatus::kBadArguments, AutomationStatus::kFailed}) {
    // The four plain statuses are not class statuses, so they carry no code and give -1.
    EXPECT_EQ(class_status_code(plain), -1);
  }
}

TEST(SameMemberNameTest, FoldsOnlyLettersOfTheirOwn) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // "[" and "{" differ by 0x20, just as "A" and "a" do, but they are not letters and must stay
  // apart. The X before 0x81 is a letter of its own and folds.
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

// ---- Holders and release ----

TEST_F(AutomationTest, CopiesShareOneObjectReleasedOnce) {
  AutomationObject first = make();
  AutomationObject second = first;
  // A copy of a holder adds no object: the live count rises by one for the pair.
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_ + 1);
  second.put("Caption", {"shared"});
  EXPECT_EQ(first.get_text("Caption"), "shared");

  first.clear();
  EXPECT_TRUE(first.is_empty());
  // Clearing one holder leaves the object alive while the other still holds it.
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_ + 1);  // second holds it
  EXPECT_EQ(second.get_text("Caption"), "shared");
  second.clear();
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  second.clear();  // clearing an empty holder does nothing
  EXPECT_EQ(AutomationTesting::live_objects(), live_before_);
  EXPECT_EQ(last_automation_error(), AutomationError::kNone);

  // Copying an empty holder gives another empty holder.
  AutomationObject copy_of_empty = second;
  EXPECT_TRUE(copy_of_empty.is_empty());
}

TEST_F(AutomationTest, ObjectsReleasedInOrderAreNotLate) {
  CoInitialize();  // a user of objects nests inside start-up
  {
    AutomationObject holder = make();
    // The child and its use as an argument add more references, all dropped at the end of the
    // block, before the services end.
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
  // Releasing after that is counted as a late release.
  holder.clear();
  EXPECT_EQ(AutomationTesting::late_releases(), late_before_ + 1);
}

}  // namespace
}  // namespace zelvora
