# version.js: the program's version for the page and its service worker.
configure_file(${IN} ${OUT} @ONLY)
