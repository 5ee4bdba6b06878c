# Tests of the sensor viewer's parts (demo/view/CMakeLists.txt). Included from
# tests/tools/CMakeLists.txt, so paths are from tests/tools/.
add_executable(vsn_view_tests
  csv_writer_test.cpp
  live_view_test.cpp
  sample_log_test.cpp
  summary_text_test.cpp
  svg_plot_test.cpp
)
target_include_directories(vsn_view_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(vsn_view_tests PRIVATE vsn_demo_view vsn_simulated_sensor GTest::gtest_main)
vsn_add_gtest(vsn_view_tests)

# The plot as a browser draws it: headless Chromium renders a made-up run's SVG and the script
# checks the picture (skipped where Chromium is not installed). On the native build only: the
# SVG is the same text from either build.
if(NOT WIN32)
  add_executable(vsn_svg_plot_sample svg_plot_sample.cpp)
  target_link_libraries(vsn_svg_plot_sample PRIVATE vsn_demo_view)
  add_test(NAME svg_plot_render
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/render_svg.sh $<TARGET_FILE:vsn_svg_plot_sample>
                   ${CMAKE_CURRENT_BINARY_DIR}/svg-render)
  set_tests_properties(svg_plot_render PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()
