/*
 * Reads the automation layer's process-wide counters of live objects and late releases, and calls
 * methods on an AutomationObject through invoke() to get result kinds the tool itself never asks
 * for.
 */
#include "tests/support/automation_testing.h"

namespace zelvora {

void unregister_automation_class(std::string_view prog_id) {
  // create() takes an empty factory for an unknown class.
  register_automation_class(prog_id, nullptr);
}

int AutomationTesting::late_releases() {
  return AutomationDispatch::late_releases_.load();
}

int AutomationTesting::live_objects() {
  return AutomationDispatch::live_objects_.load();
}

double AutomationTesting::call_real(
    AutomationObject& object, const MemberName& name,
    std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  // A failed invoke returns 0 without reading the result; otherwise real_result converts whatever
  // value came back.
  if (!object.invoke(name, MemberKind::kMethod, args, result)) return 0;
  return AutomationObject::real_result(result);
}

AutomationValue AutomationTesting::call_value(
    AutomationObject& object, const MemberName& name,
    std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  // The invoke outcome is ignored, so the caller gets whatever the result holds after the call.
  object.invoke(name, MemberKind::kMethod, args, result);
  return result;
}

}  // namespace zelvora
