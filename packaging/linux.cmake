# Linux: the program, its desktop entry, icon, AppStream data and manual page; the Debian
# package of them.
include(GNUInstallDirs)

# What the program needs at run time beyond the libraries it links (those the package's
# dependencies get from the program file itself): the web engine's sandbox and its D-Bus proxy,
# and the media plugins for the game's sound and video.
set(TESSARYN_DEBIAN_RUNTIME_DEPENDS
  bubblewrap
  xdg-dbus-proxy
  gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good
  gstreamer1.0-libav)
# The program's texts and the game are Chinese; without a CJK font they show as boxes.
set(TESSARYN_DEBIAN_RECOMMENDS
  "fonts-wqy-zenhei | fonts-noto-cjk")

# Debian keeps games' programs in /usr/games, and every player's PATH holds it.
set(program_dir games)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})

# The newest changelog entry is the release being packed.
file(STRINGS linux/changelog newest_entry LIMIT_COUNT 1)
if(NOT newest_entry MATCHES "^${CPACK_PACKAGE_NAME} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/linux/changelog starts with '${newest_entry}', "
                      "not with an entry for version ${PROJECT_VERSION}")
endif()

set(generated ${CMAKE_CURRENT_BINARY_DIR}/linux)
configure_file(linux/desktop-entry.desktop.in ${generated}/${TESSARYN_APP_ID}.desktop @ONLY)
configure_file(linux/metainfo.xml.in ${generated}/${TESSARYN_APP_ID}.metainfo.xml @ONLY)
configure_file(linux/tessaryn-desktop.6.in ${generated}/tessaryn-desktop.6 @ONLY)

# Manual pages and changelogs are kept compressed, without a time stamp in the gzip header.
function(add_compressed source target)
  add_custom_command(OUTPUT ${target} COMMAND gzip -9 -n -c ${source} > ${target} DEPENDS ${source})
endfunction()
add_compressed(${generated}/tessaryn-desktop.6 ${generated}/tessaryn-desktop.6.gz)
add_compressed(${CMAKE_CURRENT_SOURCE_DIR}/linux/changelog ${generated}/changelog.gz)
add_custom_target(compressed_docs ALL DEPENDS ${generated}/tessaryn-desktop.6.gz ${generated}/changelog.gz)

install(TARGETS tessaryn-desktop RUNTIME DESTINATION ${program_dir})
# A stripped program also loses the compilers' names, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${program_dir}/tessaryn-desktop\"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${generated}/${TESSARYN_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/src/resources/icon.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/64x64/apps RENAME ${TESSARYN_APP_ID}.png)
install(FILES ${generated}/${TESSARYN_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${generated}/tessaryn-desktop.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES linux/copyright ${generated}/changelog.gz DESTINATION ${doc_dir})

set(CPACK_GENERATOR DEB)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
list(JOIN TESSARYN_DEBIAN_RUNTIME_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
list(JOIN TESSARYN_DEBIAN_RECOMMENDS ", " CPACK_DEBIAN_PACKAGE_RECOMMENDS)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
