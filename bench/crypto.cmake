# The crypto benchmark: our CBC and digests beside OpenSSL's on the same buffers, with the ratios.
set(BRELLIK_CRYPTO_BENCH_SOURCES CryptoBenchMain.cpp CipherBench.cpp)
if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/HashBench.cpp)
  list(APPEND BRELLIK_CRYPTO_BENCH_SOURCES HashBench.cpp)
endif()
# Look again when a file is added to this folder.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR})

add_executable(brellik_bench_crypto ${BRELLIK_CRYPTO_BENCH_SOURCES})
target_link_libraries(brellik_bench_crypto PRIVATE BrellikLib brellik_crypto_core_for_tests OpenSSL::Crypto benchmark::benchmark)
brellik_warnings(brellik_bench_crypto)
