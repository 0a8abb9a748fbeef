# hc_embed_files(<target> NAMESPACE <ns> FILES <symbol>=<file> ...)
#
# Adds to <target> one generated source per file, holding the file's bytes as a constant array
# exposed as `const std::span<const std::uint8_t> <ns>::<symbol>`. The header that declares the
# symbols is written by hand; the build regenerates a source whenever its file changes.
set(HC_EMBED_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/embed_file.cmake)

function(hc_embed_files target)
    cmake_parse_arguments(ARG "" "NAMESPACE" "FILES" ${ARGN})
    foreach(entry IN LISTS ARG_FILES)
        string(REPLACE "=" ";" parts "${entry}")
        list(GET parts 0 symbol)
        list(GET parts 1 file)
        get_filename_component(abs "${file}" ABSOLUTE)
        set(out "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
        add_custom_command(
            OUTPUT "${out}"
            COMMAND ${CMAKE_COMMAND} -DINPUT=${abs} -DOUTPUT=${out} -DSYMBOL=${symbol}
                    -DNAMESPACE=${ARG_NAMESPACE} -P ${HC_EMBED_SCRIPT}
            DEPENDS "${abs}" ${HC_EMBED_SCRIPT}
            COMMENT "Embedding ${file} as ${ARG_NAMESPACE}::${symbol}"
            VERBATIM)
        target_sources(${target} PRIVATE "${out}")
    endforeach()
endfunction()
