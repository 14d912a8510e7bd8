# Validates the AppStream metainfo METAINFO as appstreamcli reads it, its
# pedantic hints included, and fails on any finding. AppStream 1.0 and later
# also ask for the <developer> block, which AppStream 0.16 does not know and
# reports as an unknown tag, so that no one file passes both without a
# remark; the metainfo follows 0.16 (Debian 12), and from 1.0 on
# "developer-info-missing" is let through.
#   cmake -DMETAINFO=... -P metainfo_test.cmake
execute_process(COMMAND appstreamcli --version OUTPUT_VARIABLE version_text
                RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT version_text MATCHES "([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "appstreamcli --version: ${status} ${version_text}")
endif()
set(allowed "$^")  # nothing
if(CMAKE_MATCH_1 GREATER_EQUAL 1)
  set(allowed "developer-info-missing")
endif()

execute_process(COMMAND appstreamcli validate --no-net --pedantic "${METAINFO}"
                RESULT_VARIABLE status OUTPUT_VARIABLE report
                ERROR_VARIABLE report)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "appstreamcli finds the metainfo invalid:\n${report}")
endif()
# Findings are lines "X: component:line: tag [detail]", X one of E, W, I, P.
string(REGEX MATCHALL "(^|\n)[EWIP]: [^\n]*" findings "${report}")
foreach(finding IN LISTS findings)
  string(STRIP "${finding}" finding)
  if(NOT finding MATCHES "^[EWIP]: [^ ]+:[~0-9]+: ${allowed}$")
    message(FATAL_ERROR "appstreamcli finding:\n${report}")
  endif()
endforeach()
