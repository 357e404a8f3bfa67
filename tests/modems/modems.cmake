# The cable-modem windows.
headend_test(test_cmwindow
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cmwindow.cpp
  LIBS apptemplates LABELS gui)
# Customer records: the file's codec and the record store without windows; the customer window and
# the modem windows' lookup in the whole console.
headend_test(test_customerdata SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_customerdata.cpp LIBS modems LABELS unit)
headend_test(test_customerwindow SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_customerwindow.cpp LIBS apptemplates LABELS gui)
# Signal-level charts: the series without widgets, the charts against a simulated modem.
headend_test(test_signalchart SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_signalchart.cpp LIBS apptemplates LABELS unit peer gui)
# The information pages and the concise modem bar against the simulated modems' agents.
headend_test(test_cmpages
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_cmpages.cpp
  LIBS apptemplates LABELS gui peer)
# Syslog: the datagram's text and the list without windows; the console's socket fed by logger.
headend_test(test_syslog SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_syslog.cpp LIBS apptemplates LABELS unit gui peer)
# The connected-modems watch's merge, filter and sort without a window.
headend_test(test_modemwatchmodel SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_modemwatchmodel.cpp LIBS modems LABELS unit)
# The connected-modems window against a simulated CTV and agents of its modems.
headend_test(test_modemwatch SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_modemwatch.cpp LIBS apptemplates LABELS gui peer)
