# What a Linux desktop needs besides the programs (the handset's udev rule and driver bundle, the
# menu entry and its icon) and the Debian package made of it all: `./run package`.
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
  install(DIRECTORY ${AIRH_PACKAGING_DIR}/${AIRH_DRIVER_BUNDLE_NAME}
    DESTINATION ${AIRH_DATA_INSTALL_DIR})
endif()

if(AIRH_BUILD_GUI)
  install(FILES ${AIRH_PACKAGING_DIR}/ah-k3001v.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/ah-k3001v.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
else()
  # The application installs the file-type table; `airh put` needs it as well.
  install(FILES ${PROJECT_SOURCE_DIR}/app/resources/AirHFileType.plist
    DESTINATION ${AIRH_DATA_INSTALL_DIR})
endif()
set(AIRH_PACKAGE_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/ah-k3001v)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${AIRH_PACKAGE_DOC_DIR})
# Debian wants the changelog compressed, without a time stamp in the gzip header.
set(AIRH_CHANGELOG ${AIRH_PACKAGING_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${AIRH_CHANGELOG})
execute_process(COMMAND gzip -9 -n -c ${AIRH_CHANGELOG}
  OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz RESULT_VARIABLE _airh_gzip_status)
if(_airh_gzip_status EQUAL 0)
  install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${AIRH_PACKAGE_DOC_DIR})
endif()

# Tests: the shipped driver bundle, and the installed tree (which needs a complete build).
if(AIRH_BUILD_TESTS AND NOT APPLE)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_executable(packaging_tests ${PROJECT_SOURCE_DIR}/tests/packaging/DriverBundleTests.cpp)
  target_link_libraries(packaging_tests PRIVATE airh GTest::gtest_main)
  target_compile_definitions(packaging_tests PRIVATE AIRH_PACKAGING_DIR="${AIRH_PACKAGING_DIR}")
  gtest_discover_tests(packaging_tests)

  # A bundle path of one's own is not installed by this project, so it is not checked there.
  set(_airh_checked_bundle "${AIRH_EFFECTIVE_DRIVER_BUNDLE_PATH}")
  if(NOT AIRH_DRIVER_BUNDLE_PATH STREQUAL "")
    set(_airh_checked_bundle "")
  endif()
  add_test(NAME packaging.InstalledTree
    COMMAND bash ${PROJECT_SOURCE_DIR}/tests/packaging/installed-tree.sh
      ${PROJECT_BINARY_DIR} ${CMAKE_INSTALL_PREFIX} "${_airh_checked_bundle}" ${AIRH_BUILD_GUI})
  set_tests_properties(packaging.InstalledTree PROPERTIES TIMEOUT 120)
endif()

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ah-k3001v)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "files and bookmarks of the AH-K3001V AIR-EDGE PHONE")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "A desktop utility that lists the files stored in the AH-K3001V PHS handset"
  "(the AIR-EDGE PHONE) and copies them in and out by drag and drop; the"
  "command-line tool airh for files and browser bookmarks; the handset emulator"
  "airh-emulator; and the udev rule that publishes the handset as"
  "/dev/cu.ah-k3001v.data for the user at the seat.")
set(CPACK_PACKAGE_CONTACT
  "AH-K3001V for Linux maintainers <maintainers@users.noreply.c-seed-a38ab428.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link come from dpkg-shlibdeps; the rest is what Qt and QtKeychain
# load at run time: the platform plugins (no window without them), the SVG icon plugins, and a
# Secret Service for the saved password.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${AIRH_PACKAGING_DIR}/debian/postinst ${AIRH_PACKAGING_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
