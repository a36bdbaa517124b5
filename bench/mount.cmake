# The mount benchmark's random reads (bench/mount.sh runs them through a mounted vault).
add_executable(brellik_bench_mount_reads MountReadBench.cpp)
brellik_warnings(brellik_bench_mount_reads)
