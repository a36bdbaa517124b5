// Symbol visibility for the framework's shared library (built with hidden visibility by default).
#pragma once

#define FRAMEWORK_API __attribute__((visibility("default")))
