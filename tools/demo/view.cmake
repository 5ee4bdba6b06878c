# The sensor viewer's parts, apart from the demo's run: the records' wire form and their decoding
# (by the receiver library, linked in), the run's log and statistics, its CSV, its SVG plot, the
# files they are written to, the terminal's status block and the closing summary. Included from
# tools/CMakeLists.txt, so paths are from tools/; the demo host (vsn_demo_host) builds on it.
add_library(vsn_demo_view STATIC
  demo/csv_writer.cpp
  demo/live_view.cpp
  demo/number_text.cpp
  demo/output_file.cpp
  demo/record_text.cpp
  demo/sample_log.cpp
  demo/summary_text.cpp
  demo/svg_plot.cpp
  demo/wire_format.cpp
  demo/write_failure.cpp
)
target_include_directories(vsn_demo_view PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include
                                                ${PROJECT_BINARY_DIR}/include)
find_package(Threads REQUIRED)
target_link_libraries(vsn_demo_view PUBLIC vsn_receiver_static Threads::Threads PRIVATE vsn_text)
