# Writes the bundle's Info.plist at build time, with the source commit the tree is at now:
#   cmake -DSOURCE=<tree> -DTEMPLATE=<Info.plist.in> -DOUTPUT=<Info.plist>
#         -DGAREUM_BUNDLE_ID=… -DGAREUM_VERSION=… -DGAREUM_BUILD=… -P info_plist.cmake
# A tree with uncommitted changes gives "<commit>-dirty"; a tree without git (a tarball) gives no
# commit, and the key is left out. The file is only rewritten when its text changes.
foreach(name SOURCE TEMPLATE OUTPUT GAREUM_BUNDLE_ID GAREUM_VERSION GAREUM_BUILD)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "info_plist.cmake needs -D${name}=…")
  endif()
endforeach()

set(commit "")
if(EXISTS "${SOURCE}/.git")
  find_program(GIT git)
  if(GIT)
    # Tags are left out, so the text is always the commit itself.
    execute_process(COMMAND "${GIT}" -C "${SOURCE}" describe --always --dirty --abbrev=12 --exclude=*
                    OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
                    RESULT_VARIABLE failed)
    if(failed)
      set(commit "")
    endif()
  endif()
endif()

if(commit STREQUAL "")
  set(GAREUM_SOURCE_COMMIT_ENTRY "")
else()
  set(GAREUM_SOURCE_COMMIT_ENTRY "\t<key>SourceCommit</key>\n\t<string>${commit}</string>\n")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
