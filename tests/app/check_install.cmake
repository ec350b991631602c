# Installs the build into a staging folder and checks that every file lands where a desktop
# looks for it, that the installed desktop entry still validates, and that the metadata names
# the licences of the program and of itself.
file(REMOVE_RECURSE "${STAGE_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${STAGE_DIR}"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
        bin/korvane
        bin/korvane-cli
        share/applications/org.qarn.Korvane.desktop
        share/metainfo/org.qarn.Korvane.metainfo.xml
        share/icons/hicolor/48x48/apps/korvane.png
        share/man/man1/korvane.1.gz
        share/man/man1/korvane-cli.1.gz)
    if(NOT EXISTS "${STAGE_DIR}/${path}")
        message(FATAL_ERROR "not installed: ${path}")
    endif()
endforeach()
execute_process(COMMAND desktop-file-validate
                        "${STAGE_DIR}/share/applications/org.qarn.Korvane.desktop"
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the installed desktop entry does not validate")
endif()
file(READ "${STAGE_DIR}/share/metainfo/org.qarn.Korvane.metainfo.xml" metainfo)
foreach(licence "<project_license>MIT</project_license>"
                "<metadata_license>CC0-1.0</metadata_license>")
    string(FIND "${metainfo}" "${licence}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "the installed metadata lacks ${licence}")
    endif()
endforeach()
