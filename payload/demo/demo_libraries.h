#ifndef DEMO_LIBRARIES_H
#define DEMO_LIBRARIES_H

/* The one export of each stand-in library. The main program calls both, so that it imports
   from each and Windows' loader must find both libraries beside it. */
#ifdef DEMO_BUILDING_LIBRARY
#define DEMO_API __declspec(dllexport)
#else
#define DEMO_API __declspec(dllimport)
#endif

DEMO_API int demo_libeay_marker(void);
DEMO_API int demo_ssleay_marker(void);

#define DEMO_LIBEAY_MARKER 0x1EA7
#define DEMO_SSLEAY_MARKER 0x55E7

#endif
