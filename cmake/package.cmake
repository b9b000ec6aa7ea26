# What `cmake --install` puts beside the program, and the Debian package made
# of it all (tools/package runs cpack and prints the package's path).
#
# The package is checked with `lintian --pedantic` (tools/check), so it holds
# what Debian's policy asks of a binary package: the manual page and the
# changelog compressed with `gzip -9n` (no name, no time: the same bytes from
# every build), the copyright file, and a program without the sections that
# only tell how it was built.

# The one thing a packager changes: who answers for the package.
set(QV_PACKAGE_MAINTAINER "qvconfig maintainers <maintainers@qvconfig.invalid>" CACHE STRING
    "The Debian package's Maintainer field, as \"Name <address>\": your own contact when you package qvconfig")
if(NOT QV_PACKAGE_MAINTAINER MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+\\.[^<>@ ]+>$")
  message(FATAL_ERROR "QV_PACKAGE_MAINTAINER must read \"Name <address>\", not \"${QV_PACKAGE_MAINTAINER}\"")
endif()

# The changelog's newest entry names the version being packaged; a release
# that bumps project() without a changelog entry stops here, not in lintian.
set(QV_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${QV_CHANGELOG} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^qvconfig \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog begins with \"${changelog_top}\": "
                      "add an entry for version ${PROJECT_VERSION} at its top")
endif()

# gzip -9n of a file, as Debian's policy wants manual pages and changelogs.
set(QV_GZIPPED)
function(qv_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n < \"$1\" > \"$2\"" gzip ${source} ${output}
    DEPENDS ${source}
    VERBATIM)
  set(QV_GZIPPED ${QV_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
set(docs_out ${PROJECT_BINARY_DIR}/package)
qv_gzip(${PROJECT_SOURCE_DIR}/docs/qvconfig.1 ${docs_out}/qvconfig.1.gz)
# A package whose version has no Debian revision is a native one, whose
# changelog is changelog.gz.
qv_gzip(${QV_CHANGELOG} ${docs_out}/changelog.gz)
add_custom_target(qv_install_docs ALL DEPENDS ${QV_GZIPPED})
# Everything `cmake --install` copies, so that a build of this target alone
# (tools/try, tools/package) can be installed and packaged: the program, the
# gzipped pages above and the bash completion (tools/).
add_custom_target(qv_installable)
add_dependencies(qv_installable qvconfig qv_install_docs qv_completion)

include(GNUInstallDirs)
install(FILES ${docs_out}/qvconfig.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${docs_out}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qvconfig)

# A stripped install (cpack strips) also drops the .comment and .note
# sections, which only name the compilers and tools, as Debian's own
# packaging does.
string(CONFIGURE [[
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND "@CMAKE_STRIP@" --remove-section=.comment --remove-section=.note
                            "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/bin/qvconfig"
                    COMMAND_ERROR_IS_FATAL ANY)
  endif()
]] strip_sections @ONLY)
install(CODE "${strip_sections}")

set(CPACK_PACKAGE_NAME qvconfig)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${QV_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change the settings stored in the Quorvane file manager's program file")
# Lines of at most 80 characters, as Debian's policy asks.
set(CPACK_PACKAGE_DESCRIPTION [[
qvconfig reads the 92-byte configuration record in QVANE.COM, lets you
change it on full-screen menus in a terminal, and writes it back in place.
From a shell or a script, --show writes every setting as a TOML (or JSON)
document, --get one value, --set changes settings and --apply takes a
document back, so settings can be kept, compared and restored; --file works
on another file than ./QVANE.COM, and /H<path> sets the support directory.
A bash completion for the options, setting names and values is included.]])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The dependencies are read off the binary by dpkg-shlibdeps (Debian package
# dpkg-dev), so they follow what the program really links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
