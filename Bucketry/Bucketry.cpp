#include "Bucketry/Bucketry.h"

extern "C" {
const double BucketryVersionNumber = BUCKETRY_VERSION_NUMBER;
const char BucketryVersionString[] = BUCKETRY_VERSION_STRING;
}
