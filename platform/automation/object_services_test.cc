#include "platform/automation/object_services.h"

#include <thread>

#include <gtest/gtest.h>

namespace zelvora {
namespace {

// Gives back whatever the test took so later tests start from zero.
class ObjectServicesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    while (object_services_depth() > 0) CoUninitialize();
  }
};

TEST_F(ObjectServicesTest, CallsNestInsideStartUp) {
  EXPECT_EQ(object_services_depth(), 0);
  EXPECT_FALSE(object_services_ready());

  EXPECT_TRUE(OleInitialize());
  EXPECT_EQ(object_services_depth(), 1);
  EXPECT_TRUE(CoInitialize());
  EXPECT_TRUE(CoInitialize());
  EXPECT_EQ(object_services_depth(), 3);
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(object_services_depth(), 1);
  EXPECT_TRUE(object_services_ready());  // start-up's one is still held
}

TEST_F(ObjectServicesTest, CountNeverGoesBelowZero) {
  CoUninitialize();
  CoUninitialize();
  EXPECT_EQ(object_services_depth(), 0);
  // An unmatched give-back must not swallow the next initialisation.
  CoInitialize();
  EXPECT_TRUE(object_services_ready());
  CoUninitialize();
  EXPECT_FALSE(object_services_ready());
}

TEST_F(ObjectServicesTest, EachThreadKeepsItsOwnCount) {
  OleInitialize();
  CoInitialize();
  int other_depth = -1;
  int other_after = -1;
  std::thread other([&] {
    other_depth = object_services_depth();
    CoInitialize();
    other_after = object_services_depth();
    CoUninitialize();
  });
  other.join();
  EXPECT_EQ(other_depth, 0);
  EXPECT_EQ(other_after, 1);
  EXPECT_EQ(object_services_depth(), 2);
}

}  // namespace
}  // namespace zelvora
