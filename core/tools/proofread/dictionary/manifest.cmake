# Writes the dictionary manifest of a folder holding ko.aff, ko.dic, LICENSE.md and LICENSE.GPL-3.
# Run with cmake -P and these variables:
#   DIR              the folder whose files are pinned
#   OUT              the manifest file to write (left untouched when its content is unchanged)
#   ID_PREFIX        the first part of the dictionary id, e.g. hunspell-ko
#   UPSTREAM         web address of the upstream project
#   PACKAGE          the Debian package the word files come from
#   PACKAGE_VERSION  its version
#   SOURCE_PATH      the folder the word files were copied from
# The version is read from the VERSION line of ko.aff. The id ends with the first 12 digits of
# the SHA-256 of the file list in sha256sum form ("<digest>  <name>\n" per file, in order).
cmake_minimum_required(VERSION 3.21)

foreach(var DIR OUT ID_PREFIX UPSTREAM PACKAGE PACKAGE_VERSION SOURCE_PATH)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "manifest.cmake needs -D${var}=...")
  endif()
endforeach()

file(STRINGS "${DIR}/ko.aff" version_line REGEX "^VERSION " LIMIT_COUNT 1)
if(NOT version_line MATCHES "^VERSION [^ ]+ ([0-9A-Za-z.+~-]+)")
  message(FATAL_ERROR "${DIR}/ko.aff has no VERSION line with a version")
endif()
set(version "${CMAKE_MATCH_1}")

set(names ko.aff ko.dic LICENSE.md LICENSE.GPL-3)
set(list_text "")
set(entries "")
set(separator "")
foreach(name ${names})
  file(SIZE "${DIR}/${name}" size)
  file(SHA256 "${DIR}/${name}" sha)
  string(APPEND list_text "${sha}  ${name}\n")
  string(APPEND entries "${separator}    {\n      \"name\": \"${name}\",\n      \"size\": ${size},\n      \"sha256\": \"${sha}\"\n    }")
  set(separator ",\n")
endforeach()
string(SHA256 list_sha "${list_text}")
string(SUBSTRING "${list_sha}" 0 12 short)

set(manifest "{
  \"schema_version\": 1,
  \"id\": \"${ID_PREFIX}-${version}-${short}\",
  \"version\": \"${version}\",
  \"license\": \"GPL-3.0-or-later; preserve upstream per-file notices\",
  \"upstream\": \"${UPSTREAM}\",
  \"package\": {
    \"name\": \"${PACKAGE}\",
    \"version\": \"${PACKAGE_VERSION}\",
    \"path\": \"${SOURCE_PATH}\"
  },
  \"id_digest\": \"sha256 of the files' sha256sum lines, in the order below\",
  \"files\": [
${entries}
  ]
}
")
file(WRITE "${OUT}.tmp" "${manifest}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
