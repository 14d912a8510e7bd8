// Test support for the automation layer: what tests read or change and the
// tool itself never does. Link zelvora_automation_testing to use it.
#ifndef ZELVORA_TESTS_SUPPORT_AUTOMATION_TESTING_H_
#define ZELVORA_TESTS_SUPPORT_AUTOMATION_TESTING_H_

#include <initializer_list>
#include <string_view>

#include "platform/automation/automation.h"

namespace zelvora {

// Leaves no class registered under `prog_id`, so that a test leaves the
// registry as it found it: creating one fails as for an unknown identifier.
void unregister_automation_class(std::string_view prog_id);

class AutomationTesting {
 public:
  // Objects of this process released while their thread held no object
  // services: should stay 0, since objects are released before the services
  // that created them are shut down.
  static int late_releases();
  // Automation objects alive in this process.
  static int live_objects();

  // Method calls with result kinds the tool itself never asks for, failing
  // as the calls of AutomationObject do: the empty result and an error code.
  // call_real: the result as a number; 0 and kBadResult when it cannot be
  // read as one. call_value: the result as it came.
  static double call_real(AutomationObject& object, const MemberName& name,
                          std::initializer_list<AutomationArgument> args = {});
  static AutomationValue call_value(
      AutomationObject& object, const MemberName& name,
      std::initializer_list<AutomationArgument> args = {});
};

}  // namespace zelvora

#endif  // ZELVORA_TESTS_SUPPORT_AUTOMATION_TESTING_H_
