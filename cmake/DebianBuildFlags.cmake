# The distribution's hardening flags, as dpkg-buildflags gives them with
# every hardening feature on: format checks, fortified functions, a strong
# stack protector, read-only relocations bound at start-up (bind-now). The
# Debian package is made from the Release build, so it carries them; the
# compiler's own default gives PIE. Optimisation and debug-info flags are
# left to the build type. DEB_*_APPEND and the other dpkg-buildflags
# variables of the environment are honoured.
#
# Not in a sanitizer build (fortified functions and the sanitizers'
# interceptors do not mix), nor in a Debug build (fortified functions need
# optimisation), nor where dpkg-buildflags is missing.

# Sets ZELVORA_HARDENED to whether it applied them.

find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(ZELVORA_HARDENED OFF)
if(DPKG_BUILDFLAGS AND NOT ZELVORA_SANITIZE AND
   NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  # dpkg-buildflags --get KIND: the flags of KIND, as a list, with the
  # optimisation and debug-info ones dropped.
  function(zelvora_debian_flags kind out)
    execute_process(
      COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all
              ${DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed (${status})")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-(O[0-9sgz]?|g[0-9]?)$")
    set(${out} ${flags} PARENT_SCOPE)
  endfunction()

  zelvora_debian_flags(CPPFLAGS cpp_flags)
  zelvora_debian_flags(CXXFLAGS cxx_flags)
  zelvora_debian_flags(LDFLAGS linker_flags)
  add_compile_options(${cpp_flags} ${cxx_flags})
  add_link_options(${linker_flags})
  set(ZELVORA_HARDENED ON)
  list(JOIN cpp_flags " " cpp_text)
  list(JOIN cxx_flags " " cxx_text)
  list(JOIN linker_flags " " linker_text)
  message(STATUS "Hardening (dpkg-buildflags): ${cpp_text} ${cxx_text} "
                 "${linker_text}")
endif()
