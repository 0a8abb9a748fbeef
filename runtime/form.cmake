add_library(hc_form STATIC
    form_runtime.cpp form_runtime.h form_definition.h
    canvas_widget.cpp canvas_widget.h
    trans_label_widget.cpp trans_label_widget.h
    status_part_label.cpp status_part_label.h
    post_box.cpp post_box.h)
target_include_directories(hc_form PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_form PUBLIC hc_gdi hc_text_post Qt6::Widgets PRIVATE hc_picture)
hc_warnings(hc_form)

# The desktop's conventions outside the window: the remembered settings, and the command line
# (hc_command_line). Qt Core only, so they work without a screen.
add_library(hc_desktop STATIC settings.cpp settings.h)
target_include_directories(hc_desktop PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_desktop PUBLIC hc_command_line Qt6::Core)
hc_warnings(hc_desktop)
