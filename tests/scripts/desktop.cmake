# The desktop front end on a private X server (Xvfb): screenshots checked by pixel colours and
# runs driven by real input events (xdotool). Registered when brackwen-gui is built.
if(TARGET brackwen-gui)
  foreach(tool Xvfb xdotool xwininfo xprop import convert compare sqlite3 isql)
    find_program(DESKTOP_TEST_${tool} ${tool})
    if(NOT DESKTOP_TEST_${tool})
      message(FATAL_ERROR "the desktop tests need ${tool} (bash scripts/setup.sh installs it)")
    endif()
  endforeach()
  # Draws a text as the main window draws its record count, and closes windows.
  add_executable(desktop_test_tool ${PROJECT_SOURCE_DIR}/tests/desktop/test_tool.cc)
  target_include_directories(desktop_test_tool PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
  target_link_libraries(desktop_test_tool PRIVATE ${FLTK_LIBRARY} ${X11_LIBRARIES})
  foreach(case start_and_cancel data_file_refused closed_window terminated keyboard_import
               data_source_dialog password help help_reasons unattended_import slow_query stop_long_import
               finished_then_closed column_list scale check_without_display)
    add_test(NAME desktop.${case}
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/desktop_test.sh ${case}
              $<TARGET_FILE:brackwen-gui> $<TARGET_FILE:desktop_test_tool> ${PROJECT_SOURCE_DIR})
    # 77: a case that needs a database server of the test run that is not there.
    set_tests_properties(desktop.${case} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endforeach()
endif()
