# Sources of the block cipher core (into brellik_crypto_core) and of the encoder classes (into BrellikLib).
set(BRELLIK_CIPHER_CORE_SOURCES
  cipher/Rijndael.cpp
  cipher/RijndaelPortable.cpp
  cipher/RijndaelAesni.cpp
)
set(BRELLIK_CIPHER_LIB_SOURCES
  encoder/BrellikEncoder.cpp
  encoder/BrellikAESEncoder.cpp
)
