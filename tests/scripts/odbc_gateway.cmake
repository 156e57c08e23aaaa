# Every ODBC call of the program goes through the one gateway (src/datasource/odbc_calls.cc),
# and only the files of src/datasource see the ODBC headers.
add_test(NAME odbc_gateway
         COMMAND bash ${PROJECT_SOURCE_DIR}/tests/scripts/odbc_gateway_check.sh
                 ${PROJECT_SOURCE_DIR}/src)
