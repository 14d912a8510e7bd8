// The object services of a thread. Automation objects can be created only
// while the calling thread holds at least one initialisation. The calls nest
// as a per-thread count: start-up takes one with OleInitialize for the life
// of the program, and each user of automation objects takes and gives back
// one more with CoInitialize and CoUninitialize.
#ifndef ZELVORA_PLATFORM_AUTOMATION_OBJECT_SERVICES_H_
#define ZELVORA_PLATFORM_AUTOMATION_OBJECT_SERVICES_H_

namespace zelvora {

// Initialises the services for the calling thread; the program's start-up
// calls it once. Returns true (it cannot fail here).
bool OleInitialize();

// Adds one initialisation for the calling thread. Returns true.
bool CoInitialize();

// Gives back one initialisation; the count never goes below zero.
void CoUninitialize();

// How many initialisations the calling thread holds.
int object_services_depth();

// True while the calling thread holds at least one initialisation.
bool object_services_ready();

}  // namespace zelvora

#endif  // ZELVORA_PLATFORM_AUTOMATION_OBJECT_SERVICES_H_
