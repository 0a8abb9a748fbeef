add_library(hc_form STATIC
    form_runtime.cpp form_runtime.h form_definition.h
    canvas_widget.cpp canvas_widget.h
    trans_label_widget.cpp trans_label_widget.h
    status_part_label.cpp status_part_label.h
    post_box.cpp post_box.h)
target_include_directories(hc_form PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hc_form PUBLIC hc_gdi hc_text_post Qt6::Widgets PRIVATE hc_picture)
hc_warnings(hc_form)
