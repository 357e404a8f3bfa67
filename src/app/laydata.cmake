# Lays the installation data beside the console (cmake -DSOURCES=a;b -DDEST_DIR=dir -P laydata.cmake).
# A copy is laid again only when its source is newer, so what the console wrote into it survives a
# rebuild. Every copy is its owner's alone, as the console keeps the files it writes: the settings
# hold the configuration files' shared secret and the communities.
foreach(source IN LISTS SOURCES)
  get_filename_component(name "${source}" NAME)
  set(dest "${DEST_DIR}/${name}")
  if(NOT EXISTS "${dest}" OR "${source}" IS_NEWER_THAN "${dest}")
    # Copied inside a folder only the owner may enter, so no one else can open the copy before it
    # is owner-only; then moved into place whole.
    set(private "${DEST_DIR}/.laying")
    file(REMOVE_RECURSE "${private}")
    file(MAKE_DIRECTORY "${private}")
    file(CHMOD "${private}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    file(COPY_FILE "${source}" "${private}/${name}")
    file(CHMOD "${private}/${name}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
    file(RENAME "${private}/${name}" "${dest}")
    file(REMOVE_RECURSE "${private}")
  endif()
  # A copy laid by an older build, or made readable by hand, is made owner-only again.
  file(CHMOD "${dest}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE)
endforeach()
