# The Debian machine-readable copyright file, written from LICENSE so that the license has
# one source. LICENSE holds a title line, one "Copyright (c) YEAR HOLDER" line, then the text.
function(orvanta_write_copyright license output source_url)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${license}")
    file(READ "${license}" text)
    if(NOT text MATCHES "^MIT License\n+Copyright \\(c\\) ([^\n]+)\n+(.*[^\n])\n*$")
        message(FATAL_ERROR "${license}: not the MIT license with one copyright line")
    endif()
    set(holder "${CMAKE_MATCH_1}")
    set(body "${CMAKE_MATCH_2}")
    # Paragraphs of a field's text are parted by " .", every line indented by one space.
    string(REGEX REPLACE "\n\n+" "\n.\n" body "${body}")
    string(REPLACE "\n" "\n " body "${body}")
    file(WRITE "${output}"
         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
         "Upstream-Name: orvanta\n"
         "Source: ${source_url}\n"
         "\n"
         "Files: *\n"
         "Copyright: ${holder}\n"
         "License: Expat\n"
         " ${body}\n")
endfunction()
