# The spreadsheet import reads .xls through freexl and .xlsx through libzip.
pkg_check_modules(FREEXL REQUIRED IMPORTED_TARGET freexl)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
target_link_libraries(tarvik_admin PRIVATE PkgConfig::FREEXL PkgConfig::LIBZIP)

# .xls files are read by freexl in a helper process of the program folder (see xlsreader.h).
add_executable(tarvik-xlsread ${CMAKE_SOURCE_DIR}/tools/tarvik-xlsread/main.cpp
               ${CMAKE_CURRENT_SOURCE_DIR}/import/xlsfile.cpp ${CMAKE_CURRENT_SOURCE_DIR}/import/sheetcore.cpp)
target_include_directories(tarvik-xlsread PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(tarvik-xlsread PRIVATE Qt6::Core PkgConfig::FREEXL)
add_dependencies(tarvik_admin tarvik-xlsread)

# The sample workbooks lie in the program folder: written at build time by the project's own
# xlsx writer, with the headings of the delivered column mapping.
add_executable(tarvik-samples ${CMAKE_SOURCE_DIR}/tools/tarvik-samples/main.cpp)
target_link_libraries(tarvik-samples PRIVATE tarvik_data)
# A build tool, not part of the program folder.
set_target_properties(tarvik-samples PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)
set(tarvik_samples)
foreach(n 1 2 3 4 10)
  list(APPEND tarvik_samples ${TARVIK_BIN_DIR}/sample${n}.xlsx)
endforeach()
add_custom_command(OUTPUT ${tarvik_samples}
                   COMMAND tarvik-samples ${TARVIK_BIN_DIR}
                   DEPENDS tarvik-samples ${CMAKE_SOURCE_DIR}/resources/import/cfg_import.tsv VERBATIM)
add_custom_target(tarvik_import_samples ALL DEPENDS ${tarvik_samples})
add_dependencies(tarvik_admin tarvik_import_samples)
