# The resources every launcher build carries: the string table and the font. The font comes
# from Debian's fonts-quattrocento package (SIL Open Font License 1.1, which allows embedding).
set(LAUNCHER_STRINGS_FILE "${PROJECT_SOURCE_DIR}/resources/strings.txt")
set(LAUNCHER_FONT_FILE "/usr/share/fonts/opentype/quattrocento/Quattrocento-Regular.otf"
    CACHE FILEPATH "Font file embedded as the labels' font")
set(LAUNCHER_FONT_RESOURCE "Quattrocento")

if(NOT EXISTS "${LAUNCHER_FONT_FILE}")
  message(FATAL_ERROR "Font ${LAUNCHER_FONT_FILE} not found: run scripts/install-deps.sh")
endif()

# Appends the default resources to TARGET's executable after every link.
function(launcher_embed_default_resources target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:skinwright> strings set $<TARGET_FILE:${target}> ${LAUNCHER_STRINGS_FILE}
    COMMAND $<TARGET_FILE:skinwright> resource put $<TARGET_FILE:${target}> rcdata
            ${LAUNCHER_FONT_RESOURCE} ${LAUNCHER_FONT_FILE}
    COMMENT "Embedding default resources in ${target}"
    VERBATIM)
  add_dependencies(${target} skinwright)
  # Relink (and so re-embed) when a resource changes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
               ${LAUNCHER_STRINGS_FILE} ${LAUNCHER_FONT_FILE})
endfunction()
