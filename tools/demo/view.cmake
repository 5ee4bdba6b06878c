# The sensor viewer's parts, apart from the demo's run: the records' decoding, the run's log and
# statistics, its CSV, its SVG plot, the terminal's status block and the closing summary. Included
# from tools/CMakeLists.txt, so paths are from tools/; the demo host (vsn_demo_host) builds on it.
add_library(vsn_demo_view STATIC
  demo/csv_writer.cpp
  demo/live_view.cpp
  demo/number_text.cpp
  demo/record_text.cpp
  demo/sample_log.cpp
  demo/summary_text.cpp
  demo/svg_plot.cpp
  demo/write_failure.cpp
)
target_include_directories(vsn_demo_view PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                                                ${PROJECT_BINARY_DIR}/include)
