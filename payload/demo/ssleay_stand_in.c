/* Stand-in for ssleay32.dll: it only has to exist and be imported from. */
#define DEMO_BUILDING_LIBRARY
#include "demo_libraries.h"

int demo_ssleay_marker(void)
{
    return DEMO_SSLEAY_MARKER;
}
