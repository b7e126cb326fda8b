/* One of the speech synthesizer's library names in the app's flite-standins folder: the functions
 * WebKit takes from them all live in the stand-in libflite.so.1 (flite_standin.c); this file only
 * answers to its name. */
typedef int vantle_flite_standin_empty;
