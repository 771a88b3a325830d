# cmake -DOUTPUT=<header> "-DSOURCES=<file;file;...>" -P CacheJudgement.cmake
#
# Writes a header that defines TOLVI_CACHE_JUDGEMENT: the SHA-256 of the
# sources' own, in the order given. Any change of a source that decides what
# the disk cache refuses changes it.
set(digests "")
foreach(source IN LISTS SOURCES)
    file(SHA256 "${source}" digest)
    string(APPEND digests "${digest}\n")
endforeach()
string(SHA256 judgement "${digests}")
file(WRITE "${OUTPUT}"
    "// Written by CacheJudgement.cmake from the sources of the disk cache's judgement.\n"
    "#define TOLVI_CACHE_JUDGEMENT \"${judgement}\"\n")
