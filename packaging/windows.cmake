# Windows: the one program file, and an NSIS installer for it with a Start-menu shortcut, an
# entry in the installed programs and an uninstaller.
install(TARGETS tessaryn-desktop RUNTIME DESTINATION .)

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-win64)
# A 64-bit installer for the 64-bit program (the 32-bit one is the default). The uninstaller
# also removes the maker's registry key once no program of the maker is left in it.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
Function un.onUninstSuccess
  DeleteRegKey /ifempty SHCTX \"Software\\${CPACK_PACKAGE_VENDOR}\"
FunctionEnd")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Tessaryn Desktop")
# The uninstall entry's key names no version, so that a newer installer finds the older one.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY ${TESSARYN_APP_ID})
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_PACKAGE_NAME "${TESSARYN_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${TESSARYN_NAME}")
set(CPACK_PACKAGE_EXECUTABLES tessaryn-desktop "${TESSARYN_NAME}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME tessaryn-desktop.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/src/resources/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/src/resources/icon.ico)
set(CPACK_NSIS_MUI_FINISHPAGE_RUN tessaryn-desktop.exe)
set(CPACK_NSIS_URL_INFO_ABOUT ${CPACK_PACKAGE_HOMEPAGE_URL})
# The program comes with no licence text to agree to.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
