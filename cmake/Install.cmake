# `cmake --install build --prefix DIR` and `cpack -G DEB`: the programs in bin/, the components they load
# in lib/vemo/ (platform/InstallLayout.h finds both), the run-time data in share/vemo/, and the desktop's
# parts: entries, icons, file types and the bus's activation files.
set(VEMO_INSTALL_COMPONENTS lib/vemo)
set(VEMO_INSTALL_DATA share/vemo)

install(TARGETS VEMO QuorlexFilter Quosvr Regtool RUNTIME DESTINATION bin)
install(TARGETS Eqnpack vemo_sound LIBRARY DESTINATION ${VEMO_INSTALL_COMPONENTS})
if(TARGET zuzuririda)
    install(TARGETS zuzuririda LIBRARY DESTINATION ${VEMO_INSTALL_COMPONENTS})
endif()
set_target_properties(VEMO PROPERTIES INSTALL_RPATH "$ORIGIN/../${VEMO_INSTALL_COMPONENTS}")

# The router's notes of a design routed in the source tree are not data.
install(DIRECTORY ${VEMO_DATA_FOLDERS} DESTINATION ${VEMO_INSTALL_DATA} PATTERN .keep EXCLUDE
        PATTERN RouterDiagnostics EXCLUDE)
install(FILES ${VEMO_DATA_FILES} DESTINATION ${VEMO_INSTALL_DATA})

# The copyright as the project states it (it states no licence).
install(FILES desktop/copyright DESTINATION share/doc/vemo)
install(FILES desktop/vemo.svg desktop/quorlexfilter.svg DESTINATION share/icons/hicolor/scalable/apps)
install(FILES desktop/vemo-mime.xml DESTINATION share/mime/packages RENAME vemo.xml)
install(FILES automation/QuorlexDesigner2.xml autoserver/KP40AutoServer.xml DESTINATION share/dbus-1/interfaces)

# The files that name the installed programs are written when the prefix is known: at install time.
install(CODE "
set(VEMO_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(VEMO_STAGE \"${CMAKE_BINARY_DIR}/install-generated\")
include(\"${CMAKE_SOURCE_DIR}/cmake/InstallGenerated.cmake\")
")

set(CPACK_PACKAGE_NAME vemo)
set(CPACK_PACKAGE_VENDOR Quorlex)
set(CPACK_PACKAGE_CONTACT "VEMO developers <vemo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Design suite for field-programmable analog arrays")
set(CPACK_PACKAGE_DESCRIPTION
    "VEMO places chips, CAMs and wires on a design sheet, simulates the circuit, computes the chips' configuration data and generates host C code. With the equation library Eqnpack, the automation server Quosvr and its registration tool Regtool, and the filter designer QuorlexFilter.")
# DESTDIR packaging keeps the install-time prefix the installed one, so the generated files name /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Opened by name when a crash report names its frames (libdw) or a wave file is read (libsndfile), so no
# link records them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libdw1, libsndfile1")
# Loaded only when a problem report is sent; the automation needs a session bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcurl4, dbus-user-session | dbus-x11")
include(CPack)
