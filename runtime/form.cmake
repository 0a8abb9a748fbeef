add_library(hc_form STATIC
    form_runtime.cpp form_runtime.h form_definition.h
    canvas_widget.cpp canvas_widget.h
    trans_label_widget.cpp trans_label_widget.h)
target_include_directories(hc_form PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_form PUBLIC hc_gdi Qt6::Widgets PRIVATE hc_picture)
hc_warnings(hc_form)

# The desktop's conventions outside the window: the command line and the remembered settings.
# Qt Core only, so they work without a screen.
add_library(hc_desktop STATIC command_line.cpp command_line.h settings.cpp settings.h)
target_include_directories(hc_desktop PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_desktop PUBLIC Qt6::Core)
hc_warnings(hc_desktop)
