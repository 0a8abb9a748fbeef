# Script mode: fails when a source folder includes from a folder above or beside its own. The
# layers, bottom up:
#   runtime/language                     texts marked for translation and their catalogues
#   runtime/draw, runtime/files          drawing, pictures and the Fourier transform; WAV files,
#                                        settings and the command line
#   runtime/sound, runtime/form, assets/ the sound server (over files) and the window toolkit
#                                        (over draw), which never include each other; the media
#   state/                               the program's shared state
#   monitor/, headphone/, recording/,    the features, which never include one another
#   speakers/
#   app/                                 the main window that wires the features together
# A folder under runtime/ is a layer of its own; an include names its layer by its first two
# path components there ("runtime/sound/wave_in.h" is in runtime/sound) and by its first
# elsewhere. Only runtime/ includes the platforms' own headers (Qt, the PulseAudio client, FFTW,
# libjpeg): a file anywhere else that does is refused too. Run by the build (target hc_layers) over the files present at that moment, so a new
# file is checked without configuring again.
#   cmake -DSOURCE_DIR=<top of the tree> -P check_layers.cmake
set(runtime_all runtime/language runtime/draw runtime/files runtime/sound runtime/form)
set(allowed_runtime/language runtime/language)
set(allowed_runtime/draw runtime/draw runtime/language)
set(allowed_runtime/files runtime/files runtime/language)
set(allowed_runtime/sound runtime/sound runtime/files runtime/language)
set(allowed_runtime/form runtime/form runtime/draw runtime/language)
set(allowed_assets assets runtime/language)
set(allowed_state state ${runtime_all})
set(allowed_monitor monitor state ${runtime_all} assets)
set(allowed_headphone headphone state ${runtime_all} assets)
set(allowed_recording recording state ${runtime_all} assets)
set(allowed_speakers speakers state ${runtime_all} assets)
set(allowed_app app monitor headphone recording speakers state ${runtime_all} assets)
set(layered_folders ${runtime_all} assets state monitor headphone recording speakers app)

# The layer of a path relative to the top of the tree ("" when it is in none).
function(layer_of path out)
    if(path MATCHES "^runtime/")
        string(REGEX REPLACE "^(runtime/[^/]*)/.*$" "\\1" folder "${path}")
    else()
        string(REGEX REPLACE "/.*$" "" folder "${path}")
    endif()
    list(FIND layered_folders "${folder}" known)
    if(known LESS 0)
        set(folder "")
    endif()
    set(${out} "${folder}" PARENT_SCOPE)
endfunction()

set(violations "")
file(GLOB_RECURSE loose RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/runtime/*.h"
     "${SOURCE_DIR}/runtime/*.cpp")
foreach(source IN LISTS loose)
    layer_of("${source}" folder)
    if(NOT folder)
        string(APPEND violations "  ${source} is in no layer: runtime/ holds only its subfolders\n")
    endif()
endforeach()
foreach(folder IN LISTS layered_folders)
    file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
         "${SOURCE_DIR}/${folder}/*.cpp")
    foreach(source IN LISTS sources)
        if(NOT folder MATCHES "^runtime/")
            file(STRINGS "${SOURCE_DIR}/${source}" platform_includes
                 REGEX "^[ \t]*#[ \t]*include[ \t]*<(Q[A-Za-z]*|Qt[A-Za-z]*/[^>]*|pulse/[^>]*|fftw3[^>]*|jpeglib[^>]*)>")
            foreach(line IN LISTS platform_includes)
                string(STRIP "${line}" line)
                string(APPEND violations "  ${source}: ${line} (only runtime/ talks to the platform)\n")
            endforeach()
        endif()
        file(STRINGS "${SOURCE_DIR}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
        foreach(line IN LISTS includes)
            string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" included "${line}")
            if(NOT included MATCHES "/")
                continue()
            endif()
            if(included MATCHES "^runtime/[^/]*$")
                string(APPEND violations "  ${source} includes \"${included}\", in no layer\n")
                continue()
            endif()
            layer_of("${included}" target_folder)
            list(FIND allowed_${folder} "${target_folder}" permitted)
            if(target_folder AND permitted LESS 0)
                string(APPEND violations "  ${source} includes \"${included}\"\n")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    message(FATAL_ERROR "A folder includes from a folder above it or beside it (runtime/language "
                        "-> runtime/draw, "
                        "runtime/files -> runtime/sound, runtime/form, assets/ -> state/ -> "
                        "monitor/, headphone/, recording/, speakers/ -> app/):\n${violations}")
endif()
