# The sensor viewer's parts, apart from the demo's run: the run's log and statistics, its CSV,
# its SVG plot and the terminal's status block. Included from tools/CMakeLists.txt, so paths are
# from tools/.
add_library(vsn_demo_view STATIC
  demo/csv_writer.cpp
  demo/live_view.cpp
  demo/number_text.cpp
  demo/sample_log.cpp
  demo/svg_plot.cpp
)
target_include_directories(vsn_demo_view PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                                                ${PROJECT_BINARY_DIR}/include)
# The records' decoding (demo/record_text.h) is the demo host's.
target_link_libraries(vsn_demo_view PUBLIC vsn_demo_host)
