# Script mode: fails when a source folder includes from a folder above it. The layers, bottom up:
#   runtime/, assets/          the platform layers and the embedded media
#   state/                     the program's shared state
#   monitor/, headphone/, recording/, speakers/   the features, which never include one another
#   app/                       the main window that wires the features together
# Run by the build (target hc_layers) over the files present at that moment, so a new file is
# checked without configuring again.
#   cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
set(allowed_runtime runtime)
set(allowed_assets assets)
set(allowed_state state runtime)
set(allowed_monitor monitor state runtime assets)
set(allowed_headphone headphone state runtime assets)
set(allowed_recording recording state runtime assets)
set(allowed_speakers speakers state runtime assets)
set(allowed_app app monitor headphone recording speakers state runtime assets)
set(layered_folders runtime assets state monitor headphone recording speakers app)

set(violations "")
foreach(folder IN LISTS layered_folders)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
         "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
            if(NOT included MATCHES "/")
                continue()
            endif()
            string(REGEX REPLACE "/.*$" "" target_folder "${included}")
            list(FIND layered_folders "${target_folder}" known)
            list(FIND allowed_${folder} "${target_folder}" permitted)
            if(known GREATER_EQUAL 0 AND permitted LESS 0)
                string(APPEND violations "  ${source} includes \"${included}\"\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "A folder includes from a folder above it or beside it "
                        "(runtime/, assets/ -> state/ -> monitor/, headphone/, recording/, speakers/ -> "
                        "app/):\n${violations}")
endif()
