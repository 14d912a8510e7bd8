/*
 * Test helpers that invoke a named method on an automation object. call_real returns 0 when the
 * invocation fails. call_value returns the result value whether or not the call succeeded.
 */
#include "platform/automation_testing.h"

namespace zelvora {

double AutomationTesting::call_real(
    AutomationObject& object, const MemberName& name,
    std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  if (!object.invoke(name, MemberKind::kMethod, args, result)) return 0;
  return AutomationObject::real_result(result);
}

AutomationValue AutomationTesting::call_value(
    AutomationObject& object, const MemberName& name,
    std::initializer_list<AutomationArgument> args) {
  AutomationValue result;
  object.invoke(name, MemberKind::kMethod, args, result);
  return result;
}

}  // namespace zelvora
