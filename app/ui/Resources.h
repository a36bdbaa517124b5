// The built-in resources (icon, association files) of the static front-end library.
#pragma once

// Registers them once; a static library's resources are not registered by themselves.
void InitBrellikResources();
