/* A tiny native unpacker for the tests: it reports what it was given. */
#include <string.h>

int TOOLUnCompress(const char* src, const char* dest) {
    if (!src) return -1;
    if (!dest) return -2;
    if (strcmp(src, "fail") == 0) return -3;
    return (int)(strlen(src) * 100 + strlen(dest));
}
