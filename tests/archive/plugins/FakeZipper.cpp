// A plug-in library for the registry's tests: one build per FAKE_VARIANT_*,
// each with the definition text (or the missing export) of one case.
#include <cstring>

#include "archive/ZipperExports.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

#if defined(FAKE_VARIANT_cab)
const char kText[] = "ZIP=*.zip\r\n=*.cab";
#elif defined(FAKE_VARIANT_rar)
const char kText[] = "RAR";
#elif defined(FAKE_VARIANT_short)
const char kText[] = "ZIP=*.zip\r\nSEVEN=*.7z";
#elif defined(FAKE_VARIANT_x)
const char kText[] = "Z=*.zip";
#elif defined(FAKE_VARIANT_y)
const char kText[] = "Y=*.zip";
#elif defined(FAKE_VARIANT_nokey)
const char kText[] = "=*.zip\r\n=*.rar";
#else
const char kText[] = "FAKE=*.fake";
#endif

} // namespace

#if !defined(FAKE_VARIANT_nodef)
FAKE_EXPORT TVornBool VornGetZipDef(char* buffer, std::int32_t* size)
{
#if defined(FAKE_VARIANT_falsedef)
    (void)buffer;
    (void)size;
    return 0;
#else
    std::memcpy(buffer, kText, sizeof kText);
    *size = static_cast<std::int32_t>(sizeof kText - 1);
#if defined(FAKE_VARIANT_short)
    // Cuts the last line inside its mask: "*.7z" becomes "*.7".
    *size -= 1;
#endif
    return 1;
#endif
}
#endif

FAKE_EXPORT TVornBool VornUnZipFile(const char*, const char*, const char*)
{
    return 0;
}

FAKE_EXPORT void VornEnumZipFiles(void*, const char*, const char*, TVornEnumCallback, TVornBool)
{
}

#if !defined(FAKE_VARIANT_noexport)
FAKE_EXPORT void VornGetAllZipFiles()
{
}
#endif
