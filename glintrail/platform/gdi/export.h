// What the shared libraries export: the public API, marked GLINTRAIL_API; everything else
// (internal helpers, the embedded picture decoder) stays inside.
#pragma once

#define GLINTRAIL_API __attribute__((visibility("default")))
