# Run at install time (cmake/Install.cmake): the desktop entries and the bus's activation files name
# the installed programs, the same texts Regtool's registration writes (autoserver/Registration.cpp,
# automation/ObjectModel.cpp). Needs VEMO_SOURCE_DIR and VEMO_STAGE.
set(VEMO_PROGRAMS "${CMAKE_INSTALL_PREFIX}/bin")
string(MD5 _key "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(VEMO_STAGE "${VEMO_STAGE}/${_key}")
file(REMOVE_RECURSE "${VEMO_STAGE}")

foreach(entry vemo quorlexfilter)
    configure_file("${VEMO_SOURCE_DIR}/desktop/${entry}.desktop.in" "${VEMO_STAGE}/applications/${entry}.desktop" @ONLY)
endforeach()

foreach(name KP40AutoServer.KP40Server KP40AutoServer.KP40Client)
    file(WRITE "${VEMO_STAGE}/services/${name}.service"
         "[D-BUS Service]\nName=${name}\nExec=\"${VEMO_PROGRAMS}/Quosvr\"\n")
endforeach()
file(WRITE "${VEMO_STAGE}/services/QuorlexDesigner2.Application.service"
     "[D-BUS Service]\nName=QuorlexDesigner2.Application\nExec=\"${VEMO_PROGRAMS}/VEMO\" /Automation\n")

file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/applications" TYPE FILE FILES
     "${VEMO_STAGE}/applications/vemo.desktop" "${VEMO_STAGE}/applications/quorlexfilter.desktop")
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/share/dbus-1/services" TYPE FILE FILES
     "${VEMO_STAGE}/services/KP40AutoServer.KP40Server.service"
     "${VEMO_STAGE}/services/KP40AutoServer.KP40Client.service"
     "${VEMO_STAGE}/services/QuorlexDesigner2.Application.service")

# An install into a prefix of its own brings the desktop's caches up to date; a package leaves that to
# the system's triggers.
if("$ENV{DESTDIR}" STREQUAL "")
    find_program(VEMO_UPDATE_MIME update-mime-database)
    find_program(VEMO_UPDATE_DESKTOP update-desktop-database)
    if(VEMO_UPDATE_MIME)
        execute_process(COMMAND "${VEMO_UPDATE_MIME}" "${CMAKE_INSTALL_PREFIX}/share/mime" OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(VEMO_UPDATE_DESKTOP)
        execute_process(COMMAND "${VEMO_UPDATE_DESKTOP}" "${CMAKE_INSTALL_PREFIX}/share/applications"
                        OUTPUT_QUIET)
    endif()
endif()
