# Debian packages (cpack -G DEB, or scripts/package): qzv-server and, when
# the client is built, qzv-client. Dependencies come from the shared
# libraries the programs use (dpkg-shlibdeps) plus what the maintainer
# scripts call.
set(_pkg ${PROJECT_SOURCE_DIR}/packaging)
set(_gen ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${_gen})

# The settings file carries the scrambling texts this build's client uses.
configure_file(${_pkg}/server/server.conf.in ${_gen}/server.conf @ONLY)
# Debian wants the changelog compressed without a time stamp.
execute_process(COMMAND gzip -9nc ${_pkg}/changelog.Debian OUTPUT_FILE ${_gen}/changelog.Debian.gz)
execute_process(COMMAND gzip -9nc ${_pkg}/server/qzv-server.8 OUTPUT_FILE ${_gen}/qzv-server.8.gz)
execute_process(COMMAND gzip -9nc ${_pkg}/client/qzv-client.1 OUTPUT_FILE ${_gen}/qzv-client.1.gz)
# cpack packages what scripts/package built, without building everything else.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
foreach(_s postinst prerm postrm conffiles)
  file(COPY ${_pkg}/server/${_s} DESTINATION ${_gen}/server)
endforeach()

install(TARGETS qzv-server RUNTIME DESTINATION bin COMPONENT server)
install(FILES ${_gen}/server.conf DESTINATION /etc/qzv COMPONENT server
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ)
install(FILES ${_pkg}/server/qzv-server.service DESTINATION /lib/systemd/system COMPONENT server)
install(FILES ${_pkg}/copyright ${_gen}/changelog.Debian.gz ${PROJECT_SOURCE_DIR}/docs/server.md
        ${PROJECT_SOURCE_DIR}/docs/deployment.md ${_pkg}/nginx/qzv-balancer.conf
        DESTINATION share/doc/qzv-server COMPONENT server)
install(FILES ${_gen}/qzv-server.8.gz DESTINATION share/man/man8 COMPONENT server)
install(FILES ${_pkg}/overrides/qzv-server DESTINATION share/lintian/overrides COMPONENT server)

set(CPACK_COMPONENTS_ALL server)
if(TARGET qzv-client)
  install(TARGETS qzv-client RUNTIME DESTINATION bin COMPONENT client)
  install(FILES ${_pkg}/client/vn.edu.kelvora.QzvClient.desktop DESTINATION share/applications COMPONENT client)
  install(FILES ${_pkg}/client/qzv-client.svg DESTINATION share/icons/hicolor/scalable/apps COMPONENT client)
  install(FILES ${_pkg}/client/qzv-client-48.png DESTINATION share/icons/hicolor/48x48/apps
          RENAME qzv-client.png COMPONENT client)
  install(FILES ${_pkg}/copyright ${_gen}/changelog.Debian.gz DESTINATION share/doc/qzv-client COMPONENT client)
  install(FILES ${_gen}/qzv-client.1.gz DESTINATION share/man/man1 COMPONENT client)
  install(FILES ${_pkg}/overrides/qzv-client DESTINATION share/lintian/overrides COMPONENT client)
  list(APPEND CPACK_COMPONENTS_ALL client)
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME qzv)
set(CPACK_PACKAGE_VENDOR "Kelvora University")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QZV maintainers <qzv@kelvora.edu.vn>")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME qzv-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser, init-system-helpers (>= 1.54~)")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "postgresql-client")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    "${_gen}/server/postinst;${_gen}/server/prerm;${_gen}/server/postrm;${_gen}/server/conffiles")
set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "application server of the student training-management system\n\
qzv-server holds the university's database (SQLite or PostgreSQL), checks\n\
the clients' daily credentials and runs the statements and procedures the\n\
student client sends: registration for class sections, results, fees,\n\
exams, timetables, profiles, research projects and password recovery.\n\
.\n\
The package runs it as the systemd service qzv-server under its own\n\
account, with its settings in /etc/qzv/server.conf.")

set(CPACK_DEBIAN_CLIENT_PACKAGE_NAME qzv-client)
set(CPACK_DEBIAN_CLIENT_PACKAGE_SECTION education)
# The guidance videos: Qt Multimedia's FFmpeg back end (in libqt6multimedia6)
# plays them; GStreamer's plug-ins serve the GStreamer back end when an
# operator picks it (QT_MEDIA_BACKEND=gstreamer), libav its compressed codecs.
set(CPACK_DEBIAN_CLIENT_PACKAGE_DEPENDS
    "qt6-qpa-plugins, libqt6multimedia6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_CLIENT_PACKAGE_RECOMMENDS "gstreamer1.0-libav")
set(CPACK_COMPONENT_CLIENT_DESCRIPTION
    "student client of the training-management system\n\
The desktop program students use to register for class sections (regular\n\
term, summer, re-examinations, the English entry test), look up results,\n\
fees, exams, timetables and graduation conditions, complete their profile,\n\
read syllabi, search the library and run research projects. Its interface\n\
is in Vietnamese.")

include(CPack)
