# The headend operations' sequences and image checks, without windows.
headend_test(test_opsequences
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rebootsequence.cpp ${CMAKE_CURRENT_LIST_DIR}/test_downloadsequence.cpp
          ${CMAKE_CURRENT_LIST_DIR}/test_softwareimage.cpp
  LIBS operations LABELS unit)
# Save to NVRAM, the configuration backup file and Save / Restore.
headend_test(test_ncffile SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_ncffile.cpp LIBS operations LABELS unit)
headend_test(test_saveall SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_saveall.cpp LIBS operations LABELS gui peer)
headend_test(test_saverest SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_saverest.cpp LIBS apptemplates LABELS gui peer)
# The operations' dialogs, opened by the main frame's commands, against simulated CTVs.
headend_test(test_operationdialogs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rebootdevice.cpp ${CMAKE_CURRENT_LIST_DIR}/test_softwaredownload.cpp
  LIBS apptemplates LABELS gui peer)
# Tools > Ping: the worker thread's echo requests, in a network namespace of the test's own.
headend_test(test_pingonce SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_pingonce.cpp LIBS apptemplates LABELS gui peer)
# Device discovery and first addressing against simulated CTVs on the loopback broadcast.
headend_test(test_autodiscovery SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_autodiscovery.cpp LIBS operations LABELS unit peer)
# File > Setup Wizard against simulated CTVs that answer discovery on the loopback broadcast.
headend_test(test_setupwizard SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_setupwizard.cpp LIBS apptemplates LABELS gui peer)
# The RF quick and advanced configuration dialogs against simulated CTVs, and the modulation profiles.
headend_test(test_rfconfig SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_rfconfig.cpp LIBS apptemplates LABELS gui peer)
# The remote-access server's modem download: image headers, member codes, and the download against
# the simulated CTV and a TCP listener of the test's own.
headend_test(test_modemdownload SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_modemdownload.cpp LIBS operations LABELS gui peer)
