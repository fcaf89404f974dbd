/* Stand-in for libeay32.dll: it only has to exist and be imported from. */
#define DEMO_BUILDING_LIBRARY
#include "demo_libraries.h"

int demo_libeay_marker(void)
{
    return DEMO_LIBEAY_MARKER;
}
