# cmake -DINPUT=file -DOUTPUT=file.cpp -DNAME=symbol -DHEADER=header.h -P EmbedFile.cmake
# Writes a source file that defines `std::span<const std::uint8_t> NAME` over INPUT's bytes.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" length)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n  "
       bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; do not edit.\n#include \"${HEADER}\"\n\n"
  "namespace {\nconst std::uint8_t kBytes[] = {\n  ${bytes}0x00};\n}  // namespace\n\n"
  "const std::span<const std::uint8_t> ${NAME}(kBytes, sizeof kBytes - 1);\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
