# What a Linux desktop needs besides the programs (the handset's udev rule and driver bundle, the
# menu entry with its icons and software-centre metadata, manual pages, shell completion, the
# licence) and the Debian package made of it all: `./run package`.
#
# The package is built from an install prefix of /usr, so that the paths compiled into the
# programs are the ones the package installs to (`./run package` configures it so).

set(AIRH_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(AIRH_DRIVER_BUNDLE_NAME AHK3001VDriver.kext)

# The udev rule goes where udev reads the rules of installed software: /usr/lib/udev/rules.d for
# a prefix of /usr, /usr/local/lib/udev/rules.d for the default prefix.
set(AIRH_UDEV_RULES_DIR lib/udev/rules.d CACHE STRING
  "Where the handset's udev rule is installed (relative to the install prefix)")

# The driver check of the application reads this bundle by default. macOS has the handset's own
# driver (the kext path built into the library); on Linux the bundle is installed with the rule.
if(NOT APPLE)
  set(AIRH_DRIVER_BUNDLE_PATH "" CACHE PATH
    "The driver bundle the application checks at launch (empty: the one this project installs)")
  set(AIRH_EFFECTIVE_DRIVER_BUNDLE_PATH "${AIRH_DRIVER_BUNDLE_PATH}")
  if(AIRH_EFFECTIVE_DRIVER_BUNDLE_PATH STREQUAL "")
    set(AIRH_EFFECTIVE_DRIVER_BUNDLE_PATH
      "${CMAKE_INSTALL_PREFIX}/${AIRH_DATA_INSTALL_DIR}/${AIRH_DRIVER_BUNDLE_NAME}")
  endif()
  if(TARGET airh_app_core)
    target_compile_definitions(airh_app_core PRIVATE
      AIRH_DRIVER_BUNDLE_PATH="${AIRH_EFFECTIVE_DRIVER_BUNDLE_PATH}")
  endif()

  install(FILES ${AIRH_PACKAGING_DIR}/60-ah-k3001v.rules DESTINATION ${AIRH_UDEV_RULES_DIR})

  # The user units the rule asks for on plug-in: the mount on the desktop, or the notification.
  # Each user manager reads /usr/lib/systemd/user; for another prefix, the same folder below it
  # (systemd also reads /usr/local/lib/systemd/user).
  set(AIRH_SYSTEMD_USER_UNIT_DIR lib/systemd/user CACHE STRING
    "Where the handset's systemd user units are installed (relative to the install prefix)")
  set(AIRH_INSTALLED_AIRH ${CMAKE_INSTALL_FULL_BINDIR}/airh)
  set(AIRH_USER_UNITS)
  foreach(unit airh-automount@.service airh-connected@.service)
    configure_file(${AIRH_PACKAGING_DIR}/systemd/${unit}.in ${PROJECT_BINARY_DIR}/systemd/${unit} @ONLY)
    list(APPEND AIRH_USER_UNITS ${PROJECT_BINARY_DIR}/systemd/${unit})
  endforeach()
  install(FILES ${AIRH_USER_UNITS} DESTINATION ${AIRH_SYSTEMD_USER_UNIT_DIR})
  install(DIRECTORY ${AIRH_PACKAGING_DIR}/${AIRH_DRIVER_BUNDLE_NAME}
    DESTINATION ${AIRH_DATA_INSTALL_DIR})
endif()

# The release this tree is: its date comes from the Debian changelog's last entry, so that the
# metadata and the manual pages of a given release are the same whenever they are built.
set(AIRH_CHANGELOG ${AIRH_PACKAGING_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${AIRH_CHANGELOG})
file(STRINGS ${AIRH_CHANGELOG} _airh_trailer REGEX "^ -- " LIMIT_COUNT 1)
if(NOT _airh_trailer MATCHES ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "No date in the last entry of ${AIRH_CHANGELOG}")
endif()
set(_airh_day ${CMAKE_MATCH_1})
set(_airh_year ${CMAKE_MATCH_3})
set(_airh_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND _airh_months ${CMAKE_MATCH_2} _airh_month)
math(EXPR _airh_month "${_airh_month} + 1" OUTPUT_FORMAT DECIMAL)
string(LENGTH "${_airh_day}" _airh_day_digits)
if(_airh_day_digits EQUAL 1)
  set(_airh_day 0${_airh_day})
endif()
if(_airh_month LESS 10)
  set(_airh_month 0${_airh_month})
endif()
set(AIRH_RELEASE_DATE ${_airh_year}-${_airh_month}-${_airh_day})

if(AIRH_BUILD_GUI)
  install(FILES ${AIRH_PACKAGING_DIR}/ah-k3001v.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/ah-k3001v.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The icon also as pictures of the usual sizes, for menus and docks that draw no SVG.
  find_program(AIRH_RSVG_CONVERT rsvg-convert REQUIRED)
  set(AIRH_ICON_SIZES 16 22 24 32 48 64 128 256)
  set(_airh_icon_root ${PROJECT_BINARY_DIR}/icons/hicolor)
  set(_airh_icons)
  foreach(size IN LISTS AIRH_ICON_SIZES)
    set(_airh_icon ${_airh_icon_root}/${size}x${size}/apps/ah-k3001v.png)
    add_custom_command(OUTPUT ${_airh_icon}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_airh_icon_root}/${size}x${size}/apps
      COMMAND ${AIRH_RSVG_CONVERT} --width=${size} --height=${size} --keep-aspect-ratio
        --output=${_airh_icon} ${PROJECT_SOURCE_DIR}/app/resources/ah-k3001v.svg
      DEPENDS ${PROJECT_SOURCE_DIR}/app/resources/ah-k3001v.svg
      COMMENT "Drawing the ${size}x${size} icon" VERBATIM)
    list(APPEND _airh_icons ${_airh_icon})
  endforeach()
  add_custom_target(airh_icons ALL DEPENDS ${_airh_icons})
  install(DIRECTORY ${_airh_icon_root}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor)

  # What software centres show. A screenshot needs a web address; none is given by default.
  set(AIRH_SCREENSHOT_URL "" CACHE STRING
    "Web address of the window's screenshot for the software-centre metadata (empty: none)")
  set(AIRH_SCREENSHOTS "")
  if(AIRH_SCREENSHOT_URL)
    string(CONCAT AIRH_SCREENSHOTS "\n"
      "  <screenshots>\n"
      "    <screenshot type=\"default\">\n"
      "      <caption>The files of a handset</caption>\n"
      "      <image>${AIRH_SCREENSHOT_URL}</image>\n"
      "    </screenshot>\n"
      "  </screenshots>")
  endif()
  configure_file(${AIRH_PACKAGING_DIR}/ah-k3001v.metainfo.xml.in
    ${PROJECT_BINARY_DIR}/ah-k3001v.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/ah-k3001v.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# Manual pages made from each program's own --help, so that they follow the programs (a new
# command of airh appears by itself), in English whatever the builder's language
# (cmake/ManualPage.cmake).
find_program(AIRH_HELP2MAN help2man REQUIRED)
set(AIRH_MANUAL_PAGE_SCRIPT ${PROJECT_SOURCE_DIR}/cmake/ManualPage.cmake)
set(_airh_man_dir ${PROJECT_BINARY_DIR}/man)
set(_airh_man_pages)
execute_process(COMMAND date -u -d "${AIRH_RELEASE_DATE}" +%s
  OUTPUT_VARIABLE _airh_release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _airh_date_status)
if(NOT _airh_date_status EQUAL 0)
  set(_airh_release_epoch "")
endif()
function(airh_manual_page target program)
  if(NOT TARGET ${target})
    return()
  endif()
  set(page ${_airh_man_dir}/${program}.1)
  set(include ${AIRH_PACKAGING_DIR}/man/${program}.h2m)
  # The emulator has no --version; its version is the project's.
  set(version_option)
  if(program STREQUAL "airh-emulator")
    set(version_option -DVERSION_STRING=${PROJECT_VERSION})
  endif()
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${_airh_man_dir}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${AIRH_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
      -DINCLUDE=${include} -DOUTPUT=${page} ${version_option}
      -DSOURCE_DATE_EPOCH=${_airh_release_epoch} -P ${AIRH_MANUAL_PAGE_SCRIPT}
    DEPENDS ${target} ${include} ${AIRH_MANUAL_PAGE_SCRIPT}
    COMMENT "Making the manual page of ${program}" VERBATIM)
  set(_airh_man_pages ${_airh_man_pages} ${page}.gz PARENT_SCOPE)
endfunction()
airh_manual_page(ah-k3001v ah-k3001v)
airh_manual_page(airh-cli airh)
airh_manual_page(airh-emulator airh-emulator)
add_custom_target(airh_manual_pages ALL DEPENDS ${_airh_man_pages})
install(FILES ${_airh_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Completion of airh's commands and options in bash, where bash-completion loads it on demand.
set(AIRH_BASH_COMPLETION ${AIRH_PACKAGING_DIR}/airh.bash-completion)
install(FILES ${AIRH_BASH_COMPLETION}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME airh)

set(AIRH_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ah-k3001v)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${AIRH_PACKAGE_DOC_DIR})
# The licence, in Debian's machine-readable form, with the licences of the libraries linked.
install(FILES ${AIRH_PACKAGING_DIR}/debian/copyright DESTINATION ${AIRH_PACKAGE_DOC_DIR})
# Debian wants the changelog compressed, without a time stamp in the gzip header.
execute_process(COMMAND gzip -9 -n -c ${AIRH_CHANGELOG}
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz RESULT_VARIABLE _airh_gzip_status)
if(_airh_gzip_status EQUAL 0)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${AIRH_PACKAGE_DOC_DIR})
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ah-k3001v)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "files and bookmarks of the AH-K3001V AIR-EDGE PHONE")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A desktop utility that lists the files stored in the AH-K3001V PHS handset"
  "(the AIR-EDGE PHONE) and copies them in and out by drag and drop; the"
  "command-line tool airh for files and browser bookmarks, which also mounts the"
  "handset as a folder; the handset emulator airh-emulator; and the udev rule that"
  "publishes the handset as /dev/cu.ah-k3001v.data for the user at the seat, with"
  "the systemd user units that mount it on the desktop when it is plugged in"
  "(airh automount on) or tell that it is connected.")
set(CPACK_PACKAGE_CONTACT
  "AH-K3001V for Linux maintainers <maintainers@users.noreply.c-seed-a38ab428.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/StripPackage.cmake)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the rest is what Qt and QtKeychain
# load at run time: the platform plugins (no window without them; the Wayland one for a Wayland
# session, where drags out are staged while the button is held), the SVG icon plugins, and a
# Secret Service for the saved password; and fusermount3, with which `airh mount` mounts. Handset
# names are mostly Japanese: without a Japanese font they are drawn as empty boxes, so one is
# recommended. IPA Gothic covers the handset's character set in a few megabytes (Noto CJK would
# bring its 200 MB companion along with it); any Japanese gothic font, or Noto CJK, already
# installed satisfies the recommendation as well. Qt's own translations put its file choosers
# and standard buttons in the user's language too.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fuse3")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, qt6-wayland, qt6-translations-l10n, \
gnome-keyring | kwalletmanager, \
fonts-ipafont-gothic | fonts-japanese-gothic | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${AIRH_PACKAGING_DIR}/debian/postinst ${AIRH_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
