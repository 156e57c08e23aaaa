# The terminal front end, driven through pseudo-terminals (tmux and python3-pexpect) on a
# private SQLite configuration.
find_program(BRACKWEN_PYTHON3 python3)
if(NOT BRACKWEN_PYTHON3)
  message(FATAL_ERROR "the terminal tests need python3 (bash scripts/setup.sh installs it)")
endif()
add_test(NAME terminal_front_end
         COMMAND ${BRACKWEN_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/scripts/terminal_test.py
                 $<TARGET_FILE:brackwen>)
set_tests_properties(terminal_front_end PROPERTIES TIMEOUT 600)
