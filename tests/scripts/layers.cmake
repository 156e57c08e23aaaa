# The structure of the sources: each folder of src/ includes only the folders below it, nothing
# of src/ but its tests includes tests/, and system calls stay in the platform's files
# (check_layers.py). The second test shows that the check finds a fault of each kind.
find_program(BRACKWEN_PYTHON3 python3)
if(NOT BRACKWEN_PYTHON3)
  message(FATAL_ERROR "the check of the sources needs python3 (bash scripts/setup.sh installs it)")
endif()
add_test(NAME source_layers
         COMMAND ${BRACKWEN_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/scripts/check_layers.py
                 ${PROJECT_SOURCE_DIR})
add_test(NAME source_layers_self_test
         COMMAND ${BRACKWEN_PYTHON3} ${PROJECT_SOURCE_DIR}/tests/scripts/check_layers.py --self-test)
