# The encrypting stream and the module's start and stop.
set(BRELLIK_STREAM_LIB_SOURCES stream/BrellikFile.cpp Module.cpp)
