# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the .debs hold the
# operators' component and, when the build has it, the browser module's; the .tar.gz the players'.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL ${CPACK_LAUNCHER_DEB_COMPONENTS})
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL player)
endif()
