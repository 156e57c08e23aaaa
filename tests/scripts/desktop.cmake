# The desktop front end on a private X server (Xvfb): screenshots checked by pixel colours and
# runs driven by real input events (xdotool). Registered when brackwen-gui is built.
if(TARGET brackwen-gui)
  foreach(tool Xvfb xdotool xwininfo xprop import convert compare sqlite3 isql)
    find_program(DESKTOP_TEST_${tool} ${tool})
    if(NOT DESKTOP_TEST_${tool})
      message(FATAL_ERROR "the desktop tests need ${tool} (bash scripts/setup.sh installs it)")
    endif()
  endforeach()
  # Draws a text as the main window draws its record count.
  add_executable(desktop_test_tool ${PROJECT_SOURCE_DIR}/tests/desktop/test_tool.cc)
  target_include_directories(desktop_test_tool PRIVATE ${FLTK_INCLUDE_DIR} ${X11_INCLUDE_DIR})
  target_link_libraries(desktop_test_tool PRIVATE ${FLTK_LIBRARY} ${X11_LIBRARIES})
  # The cases of tests/desktop/cases.sh, which tests/windows/run.sh runs against the Win32
  # window too, and those of the X11 window alone.
  foreach(case data_file_kept closed_window keyboard_import column_list_stop list_keeps_its_size
               finished_then_closed
               stop_long_import slow_query data_source_dialog password unicode_names
               finished_window answer_keys statement_edits
               start_and_cancel terminated help help_reasons column_list scale
               check_without_display)
    add_test(NAME desktop.${case}
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/desktop/desktop_test.sh ${case}
              $<TARGET_FILE:brackwen-gui> $<TARGET_FILE:desktop_test_tool> ${PROJECT_SOURCE_DIR})
    # 77: a case that needs a database server of the test run that is not there.
    set_tests_properties(desktop.${case} PROPERTIES TIMEOUT 300 SKIP_RETURN_CODE 77)
  endforeach()
endif()
