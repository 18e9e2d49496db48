// The library's version, exported as data for whoever inspects the library.
#pragma once

extern "C" {
extern const double BucketryVersionNumber;
extern const char BucketryVersionString[];
}
