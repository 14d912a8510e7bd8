# How the tree declares its GoogleTest programs. Included once by the
# top-level CMakeLists.txt, after GTest has been found.
#
#   zelvora_add_test(NAME SOURCES file... [LIBS library...]
#                    [OWN_MAIN] [NEEDS_DISPLAY])
#
# Builds the test program NAME from SOURCES, linked with LIBS and with
# GoogleTest's main (OWN_MAIN: one of SOURCES has its own main, so only
# GoogleTest itself is linked), and registers each of its tests with CTest.
# NEEDS_DISPLAY marks tests that need an X server: they carry the CTest label
# "display", and the others are built by the target unit_tests, which
# `scripts/test --quick` builds and runs without an X server. In a sanitizer
# build the tests, and the programs they start, run with the LeakSanitizer
# suppressions of tests/lsan.supp. Without ZELVORA_DEVELOPER_TOOLS it
# declares nothing.

if(ZELVORA_DEVELOPER_TOOLS)
  include(GoogleTest)
  add_custom_target(unit_tests)
endif()

function(zelvora_add_test name)
  if(NOT ZELVORA_DEVELOPER_TOOLS)
    return()
  endif()
  cmake_parse_arguments(PARSE_ARGV 1 arg "OWN_MAIN;NEEDS_DISPLAY" ""
                        "SOURCES;LIBS")
  if(NOT arg_SOURCES)
    message(FATAL_ERROR "zelvora_add_test(${name}): no SOURCES")
  endif()
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR
            "zelvora_add_test(${name}): unknown ${arg_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${arg_SOURCES})
  if(arg_OWN_MAIN)
    set(gtest GTest::gtest)
  else()
    set(gtest GTest::gtest_main)
  endif()
  # A test sits beside its unit and may include its own folder besides what
  # it links.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  zelvora_folder_headers(${name} ${folder})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} ${gtest})
  if(arg_NEEDS_DISPLAY)
    set(labels display)
  else()
    set(labels unit)
    add_dependencies(unit_tests ${name})
  endif()
  set(properties LABELS ${labels})
  if(ZELVORA_SANITIZE)
    list(APPEND properties ENVIRONMENT
         # Quiet about the suppressions it used: the programs that tests
         # start must print on stderr only what they mean to.
         "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       PROPERTIES ${properties})
endfunction()
