# The SNMP engine, the platform core and the device model build and run without Qt Widgets: every
# object of their libraries, and everything those libraries link, in a program that links no Qt Gui
# or Widgets.
set(layers_without_widgets device comm platformcore)
add_executable(layers_without_widgets ${CMAKE_CURRENT_LIST_DIR}/without_widgets.cpp)
foreach(library ${layers_without_widgets})
  # Every object, not only those the program calls.
  target_sources(layers_without_widgets PRIVATE $<TARGET_OBJECTS:${library}>)
endforeach()
target_compile_options(layers_without_widgets PRIVATE ${HEADEND_WARNINGS})
target_link_libraries(layers_without_widgets PRIVATE ${layers_without_widgets})
# Every library named on the link line is loaded, used or not, so that one brought along shows.
target_link_options(layers_without_widgets PRIVATE -Wl,--no-as-needed)
add_test(NAME layers_without_widgets COMMAND layers_without_widgets)
set_tests_properties(layers_without_widgets PROPERTIES LABELS unit
  ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")
