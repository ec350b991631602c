# korvane_add_man_page(<source>): a manual page for section 1. The source (name.1.in) gets the
# project's version, is compressed as Debian installs manual pages (gzip -9n: best compression,
# neither file name nor time inside, so the same page always gives the same bytes) and is
# installed with the program.
include(GNUInstallDirs)
find_program(KORVANE_GZIP gzip REQUIRED)

function(korvane_add_man_page source)
    get_filename_component(name "${source}" NAME_WLE)
    set(page "${CMAKE_CURRENT_BINARY_DIR}/${name}")
    configure_file("${source}" "${page}" @ONLY)
    execute_process(COMMAND "${KORVANE_GZIP}" -9n -c "${page}" OUTPUT_FILE "${page}.gz"
                    RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "could not compress ${page}: ${result}")
    endif()
    install(FILES "${page}.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()
