# Read by cpack for each generator it runs (CPACK_PROJECT_CONFIG_FILE): the .deb holds the
# operators' component, the .tar.gz the players'.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_COMPONENTS_ALL operator)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_COMPONENTS_ALL player)
endif()
