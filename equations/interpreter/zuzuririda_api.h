#pragma once
/* The one entry point of the C interpreter component libzuzuririda.so. One call runs one program text
   of the equation language; nothing is kept from one call to the next. */
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Result types, numbered as the variant types they stand for. */
#define ZZ_RESULT_EMPTY 0
#define ZZ_RESULT_I4 3
#define ZZ_RESULT_R8 5
#define ZZ_RESULT_STRING 8
#define ZZ_RESULT_BOOL 11

typedef struct ZzResult
{
    int32_t type;        /* one of ZZ_RESULT_* */
    int32_t intValue;    /* ZZ_RESULT_I4; ZZ_RESULT_BOOL as -1 (true) or 0 */
    double doubleValue;  /* ZZ_RESULT_R8 */
    char* stringValue;   /* ZZ_RESULT_STRING: malloc'ed, NUL-terminated; the caller frees it with free() */
    size_t stringLength; /* bytes of stringValue without the terminator */
    int32_t errorLine;   /* 1-based line where a failed run stopped, 0 when not known */
} ZzResult;

/* Status codes: 0 success, else a failure code (0x8008xxxx of the component or a common COM code). */
typedef int32_t (*ZzRunFunction)(const char* text, size_t length, ZzResult* result);

#define ZUZURIRIDA_ENTRY_NAME "zuzuririda_run"

#if defined(__GNUC__)
__attribute__((visibility("default")))
#endif
int32_t
zuzuririda_run(const char* text, size_t length, ZzResult* result);

#ifdef __cplusplus
}
#endif
