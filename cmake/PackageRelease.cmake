# zelvora_package_release(RELEASE_VAR CODENAME_VAR): the Debian revision of
# the package built on this system, which names the release it is for, and
# that release's code name, both from /etc/os-release: "1~deb12" and
# "bookworm" on Debian 12, "1~deb13" and "trixie" on Debian 13; on another
# system "1~<ID><VERSION_ID>"; "1" and "unstable" where the release has no
# number (Debian testing or unstable). The "~" sorts a release's package
# before a plain 1.0-1, so the next release's package upgrades it.
function(zelvora_package_release release_var codename_var)
  set(id "")
  set(version_id "")
  set(codename "")
  if(EXISTS /etc/os-release)
    file(STRINGS /etc/os-release lines REGEX "^[A-Z_]+=")
    foreach(line IN LISTS lines)
      if(line MATCHES "^(ID|VERSION_ID|VERSION_CODENAME)=\"?([^\"]*)\"?$")
        string(TOLOWER "${CMAKE_MATCH_1}" key)
        set(${key} "${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  if(version_id STREQUAL "")
    set(release 1)
  elseif(id STREQUAL "debian")
    set(release "1~deb${version_id}")
  else()
    set(release "1~${id}${version_id}")
  endif()
  if(codename STREQUAL "")
    set(codename unstable)
  endif()
  set(${release_var} ${release} PARENT_SCOPE)
  set(${codename_var} ${codename} PARENT_SCOPE)
endfunction()
