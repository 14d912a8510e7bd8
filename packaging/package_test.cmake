# Builds the Debian package of the build in BUILD_DIR into WORK_DIR and
# checks it: its name and version (for the release it was built on), the
# files it installs, that its Depends come from the shared libraries and
# name a font with Chinese glyphs, that it recommends Qt's Wayland plugin
# and the toolkit's translations, that lintian reports no warning, that each
# icon image has its folder's size, and that the program unpacked with
# dpkg-deb -x prints its version (VERSION) without a display.
# A build without the distribution's hardening flags (HARDENED off: a
# sanitizer or Debug build, never packaged for use) may draw lintian's
# warnings about them; errors fail it all the same.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DPACKAGE_VERSION=...
#         -DHARDENED=ON|OFF -P package_test.cmake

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
set(package "${WORK_DIR}/zelvora_${PACKAGE_VERSION}_${arch}.deb")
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
  "-rw-r--r-- usr/share/doc/zelvora/changelog.Debian.gz"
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

# A font with Chinese glyphs, with alternatives; Qt's Wayland plugin
# recommended.
set(fonts "fonts-noto-cjk | fonts-wqy-microhei | fonts-wqy-zenhei")
string(FIND "${depends}" "${fonts}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "Depends lacks \"${fonts}\": ${depends}")
endif()
# The toolkit's translations, for its texts in the user's language, are
# recommended too: the program runs without them, in English.
run(recommends dpkg-deb --field "${package}" Recommends)
if(NOT recommends STREQUAL "qt6-wayland, qt6-translations-l10n\n")
  message(FATAL_ERROR "Recommends is not qt6-wayland, qt6-translations-l10n: "
                      "${recommends}")
endif()

# The version names the Debian release the package was built on and for
# (VERSION_ID of /etc/os-release): 1.0-1~deb12 on Debian 12.
run(version dpkg-deb --field "${package}" Version)
file(STRINGS /etc/os-release os_release REGEX "^(ID|VERSION_ID)=")
if(os_release MATCHES "ID=debian" AND
   os_release MATCHES "VERSION_ID=\"?([0-9]+)")
  if(NOT version STREQUAL "${VERSION}-1~deb${CMAKE_MATCH_1}\n")
    message(FATAL_ERROR "Version ${version} does not name Debian "
                        "${CMAKE_MATCH_1} (${VERSION}-1~deb${CMAKE_MATCH_1})")
  endif()
endif()

# lintian, pedantic and with its informational tags: errors and warnings
# may not stand.
execute_process(COMMAND lintian --pedantic -I --tag-display-limit 0
                        "${package}"
                OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_errors)
set(failing "E")
if(HARDENED)
  set(failing "EW")
endif()
if(tags MATCHES "(^|\n)[${failing}]: ")
  message(FATAL_ERROR "lintian reports errors or warnings:\n${tags}")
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
