# The strong format benchmark: its password hash, and its chunked sealing beside the classic stream.
add_executable(brellik_bench_strong strong.cpp)
target_link_libraries(brellik_bench_strong PRIVATE brellik_doc)
brellik_warnings(brellik_bench_strong)

# Whole vault actions on both formats through the vault document.
add_executable(brellik_bench_strong_vault StrongVaultBench.cpp)
target_link_libraries(brellik_bench_strong_vault PRIVATE brellik_doc)
brellik_warnings(brellik_bench_strong_vault)
