# Writes the page of the browser build next to the linked module:
#   cmake -DWEB_SOURCE=<src/app/web> -DOUT=<page folder> -DICONS=<generated icons> -P <this>
# index.html learns the sizes of cascade.wasm and cascade.data, so its progress bar measures the real bytes
# whatever compression the server applies.
cmake_minimum_required(VERSION 3.25)
file(SIZE ${OUT}/cascade.wasm WASM_BYTES)
file(SIZE ${OUT}/cascade.data DATA_BYTES)
configure_file(${WEB_SOURCE}/index.html ${OUT}/index.html @ONLY)
foreach(file page.js page.css manifest.webmanifest)
  file(COPY_FILE ${WEB_SOURCE}/${file} ${OUT}/${file} ONLY_IF_DIFFERENT)
endforeach()
foreach(size 192 512)
  file(COPY_FILE ${ICONS}/icon-${size}.png ${OUT}/icon-${size}.png ONLY_IF_DIFFERENT)
endforeach()
