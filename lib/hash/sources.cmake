# Sources of the digests: the compression cores and the standard stream in the static core,
# the exported engine and digest classes in BrellikLib.
set(BRELLIK_HASH_CORE_SOURCES
  hash/Sha1.cpp
  hash/Sha1ShaNi.cpp
  hash/Sha512.cpp
  hash/Sha512Avx2.cpp
  hash/ShaStream.cpp
)
set(BRELLIK_HASH_LIB_SOURCES
  hash/BrellikHash.cpp
  hash/BrellikSHA1Hash.cpp
  hash/BrellikSHA512Hash.cpp
  hash/BrellikDigest.cpp
)
