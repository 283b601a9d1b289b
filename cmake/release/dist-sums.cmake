# cmake "-DFILES=a;b;..." -DFOLDER=dir -P dist-sums.cmake
# Writes FOLDER/SHA256SUMS over FILES, in the form sha256sum --check reads.
set(sums "")
list(SORT FILES)
foreach(name IN LISTS FILES)
  file(SHA256 ${FOLDER}/${name} sum)
  string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE ${FOLDER}/SHA256SUMS "${sums}")
