/*
 * Keeps a count, per thread, of how many object-service initialisations that thread holds. Either
 * initialise call adds one and succeeds, and CoUninitialize takes one off but stops at zero.
 */
#include "platform/automation/object_services.h"

namespace zelvora {

namespace {

// Initialisations held by the calling thread.
thread_local int services_depth = 0;

}  // namespace

bool OleInitialize() {
  ++services_depth;
  return true;
}

bool CoInitialize() {
  ++services_depth;
  return true;
}

void CoUninitialize() {
  if (services_depth > 0) --services_depth;
}

int object_services_depth() { return services_depth; }

bool object_services_ready() { return services_depth > 0; }

}  // namespace zelvora
