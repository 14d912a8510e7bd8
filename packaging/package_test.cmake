# Builds the Debian package of the build in BUILD_DIR into WORK_DIR and
# checks it: its name, the files it installs, that its Depends come from the
# shared libraries, what it recommends, that lintian reports no error, that
# each icon image has its folder's size, and that the program unpacked with
# dpkg-deb -x prints its version without a display.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -P package_test.cmake

# Runs the command in ARGN; fails the test unless it ends with status 0.
# Its standard output goes to the variable named `out`.
function(run out)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status
                  OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${output}${errors}")
  endif()
  set(${out} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
run(ignored cpack -G DEB --config "${BUILD_DIR}/CPackConfig.cmake"
            -B "${WORK_DIR}")
run(arch dpkg --print-architecture)
string(STRIP "${arch}" arch)
set(package "${WORK_DIR}/zelvora_${VERSION}_${arch}.deb")
if(NOT EXISTS "${package}")
  file(GLOB made "${WORK_DIR}/*.deb")
  message(FATAL_ERROR "no ${package}; made: ${made}")
endif()

# Exactly these files, each with its mode; folders are not listed.
run(listing dpkg-deb --contents "${package}")
string(REGEX MATCHALL "[-l][rwxs-]+ [^\n]* \\./[^\n]*[^/]\n" entries
       "${listing}")
set(files)
foreach(entry IN LISTS entries)
  string(REGEX REPLACE "^([^ ]+) .* \\./([^\n]*)\n$" "\\1 \\2" file "${entry}")
  list(APPEND files "${file}")
endforeach()
list(SORT files)
set(expected
  "-rw-r--r-- usr/share/applications/zelvora.desktop"
  "-rw-r--r-- usr/share/doc/zelvora/changelog.gz"
  "-rw-r--r-- usr/share/doc/zelvora/copyright"
  "-rw-r--r-- usr/share/icons/hicolor/scalable/apps/zelvora.svg"
  "-rw-r--r-- usr/share/man/man1/zelvora.1.gz"
  "-rw-r--r-- usr/share/metainfo/com.zelvora.zelvora.metainfo.xml"
  "-rwxr-xr-x usr/bin/zelvora")
# The icon in every size the icon theme looks for.
set(icon_sizes 16 22 24 32 48 64 128 256)
foreach(size IN LISTS icon_sizes)
  list(APPEND expected
       "-rw-r--r-- usr/share/icons/hicolor/${size}x${size}/apps/zelvora.png")
endforeach()
list(SORT expected)
if(NOT files STREQUAL expected)
  message(FATAL_ERROR "files in the package:\n${files}\nexpected:\n${expected}")
endif()

# Depends names the runtime packages of the libraries the program loads
# (worked out by dpkg-shlibdeps), never a development package.
run(depends dpkg-deb --field "${package}" Depends)
foreach(library libc6 libstdc\\+\\+6 libqt6core6 libqt6gui6 libqt6widgets6
                libcurl4 libpcre2-16-0 libre2-)
  if(NOT depends MATCHES "(^|, )${library}")
    message(FATAL_ERROR "Depends lacks ${library}: ${depends}")
  endif()
endforeach()
if(depends MATCHES "-dev( |,|$)")
  message(FATAL_ERROR "Depends names a development package: ${depends}")
endif()

# The toolkit's translations, for its texts in the user's language, are
# recommended: the program runs without them, in English.
run(recommends dpkg-deb --field "${package}" Recommends)
if(NOT recommends MATCHES "(^|, )qt6-translations-l10n")
  message(FATAL_ERROR "Recommends lacks qt6-translations-l10n: ${recommends}")
endif()

# lintian: warnings and notes may stand, errors may not.
execute_process(COMMAND lintian --no-tag-display-limit "${package}"
                OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_errors)
if(tags MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian reports errors:\n${tags}")
endif()
if(NOT lintian_errors STREQUAL "" AND NOT lintian_errors MATCHES "root privileges")
  message(FATAL_ERROR "lintian did not run:\n${lintian_errors}")
endif()

# The unpacked program starts from where it lies and needs no display for
# --version.
set(unpacked "${WORK_DIR}/unpacked")
run(ignored dpkg-deb -x "${package}" "${unpacked}")
# Each image of the icon is as large as the folder it lies in says.
foreach(size IN LISTS icon_sizes)
  set(image "${unpacked}/usr/share/icons/hicolor/${size}x${size}/apps/zelvora.png")
  run(kind file --brief "${image}")
  if(NOT kind MATCHES "^PNG image data, ${size} x ${size},")
    message(FATAL_ERROR "${size}x${size}/apps/zelvora.png is: ${kind}")
  endif()
endforeach()

run(version env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
            "${unpacked}/usr/bin/zelvora" --version)
if(NOT version STREQUAL "zelvora ${VERSION}\n")
  message(FATAL_ERROR "unpacked zelvora --version printed: ${version}")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
