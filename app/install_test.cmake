# Installs the build in BUILD_DIR into the scratch prefix PREFIX and checks
# that the program, its desktop entry, its metainfo and its icons land where
# the desktop looks for them, each the same as the file it came from.
#   cmake -DBUILD_DIR=... -DPREFIX=... -P install_test.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}"
                        --prefix "${PREFIX}"
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}" ABSOLUTE)
set(copies
  "share/applications/zelvora.desktop=zelvora.desktop"
  "share/metainfo/com.zelvora.zelvora.metainfo.xml=com.zelvora.zelvora.metainfo.xml"
  "share/icons/hicolor/scalable/apps/zelvora.svg=zelvora.svg")
# The icon theme's sizes, each image in the folder of its size.
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND copies
       "share/icons/hicolor/${size}x${size}/apps/zelvora.png=icons/zelvora-${size}.png")
endforeach()
foreach(copy IN LISTS copies)
  string(REPLACE "=" ";" pair "${copy}")
  list(GET pair 0 installed)
  list(GET pair 1 original)
  if(NOT EXISTS "${PREFIX}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
  file(SHA256 "${PREFIX}/${installed}" got)
  file(SHA256 "${source_dir}/${original}" want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${installed} differs from app/${original}")
  endif()
endforeach()

set(program "${PREFIX}/bin/zelvora")
if(NOT EXISTS "${program}" OR IS_DIRECTORY "${program}")
  message(FATAL_ERROR "not installed: bin/zelvora")
endif()
# It loads and runs: without a display it says so and ends with status 1.
execute_process(COMMAND env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM
                        "${program}"
                RESULT_VARIABLE status ERROR_VARIABLE said OUTPUT_QUIET)
if(NOT status EQUAL 1 OR NOT said MATCHES "^zelvora: ")
  message(FATAL_ERROR "installed zelvora does not run: ${status} ${said}")
endif()

# The launcher is named as the window's title, in Chinese too, lists the
# tool among network programs, starts the installed program by name and
# finds its icon by the name the icon files carry.
file(READ "${PREFIX}/share/applications/zelvora.desktop" entry)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Zelvora- 有声音频解析"
             "Name[zh_CN]=Zelvora- 有声音频解析"
             "Exec=zelvora" "Icon=zelvora" "Categories=Network;")
  string(FIND "\n${entry}" "\n${line}\n" found)
  if(found EQUAL -1)
    message(FATAL_ERROR "zelvora.desktop lacks the line ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE "${PREFIX}")
