// A plug-in for the journeys that shows how the window copes with a member
// that takes long to extract. Its archives ("*.slow") are text files, one
// member a line: name, a tab, the size the member claims, a tab, the file
// that holds its bytes. A member whose name starts with "slow" is extracted
// only once a file "<archive>.go" appears, checking between waits whether
// the caller still wants it (it notes each stop in "<archive>.stopped"); one
// whose name starts with "stubborn" ignores stops. Members claiming more
// than the caller's bound are refused at once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/ZipperExports.h"

#define SLOW_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TMember {
    std::string Name;
    std::int64_t Size = 0;
    std::string Source;
};

std::vector<TMember> readArchive(const char* path)
{
    std::vector<TMember> members;
    std::ifstream in(path ? path : "");
    std::string line;
    while (std::getline(in, line)) {
        const size_t a = line.find('\t');
        const size_t b = a == std::string::npos ? a : line.find('\t', a + 1);
        if (b == std::string::npos)
            continue;
        members.push_back({line.substr(0, a), std::stoll(line.substr(a + 1, b - a - 1)), line.substr(b + 1)});
    }
    return members;
}

bool exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

void note(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::app);
    out << text << '\n';
}

bool copyInto(const std::string& source, const std::string& folder, const std::string& name)
{
    std::ifstream in(source, std::ios::binary);
    if (!in)
        return false;
    const std::string part = folder + "." + name + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out << in.rdbuf();
        if (!out)
            return false;
    }
    return std::rename(part.c_str(), (folder + name).c_str()) == 0;
}

} // namespace

SLOW_EXPORT TVornBool VornGetZipDef(char* buffer, std::int32_t* size)
{
    static const char text[] = "SLOW=*.slow";
    std::memcpy(buffer, text, sizeof text);
    *size = static_cast<std::int32_t>(sizeof text - 1);
    return 1;
}

SLOW_EXPORT TVornBool VornUnZipFileEx(const char* archivePath, const char* memberPath, const char* destFolder,
    std::int64_t maxBytes, TVornGoOnCallback goOn, void* context)
{
    const std::string archive = archivePath ? archivePath : "";
    for (const TMember& member : readArchive(archivePath)) {
        if (member.Name != memberPath)
            continue;
        if (member.Size > maxBytes)
            return 0;
        const bool slow = member.Name.rfind("slow", 0) == 0;
        const bool stubborn = member.Name.rfind("stubborn", 0) == 0;
        if (slow || stubborn) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!exists(archive + ".go")) {
                if (slow && goOn && !goOn(context)) {
                    note(archive + ".stopped", member.Name);
                    return 0;
                }
                if (std::chrono::steady_clock::now() > until)
                    return 0;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return copyInto(member.Source, destFolder, member.Name) ? 1 : 0;
    }
    return 0;
}

SLOW_EXPORT TVornBool VornUnZipFile(const char* archivePath, const char* memberPath, const char* destFolder)
{
    return VornUnZipFileEx(archivePath, memberPath, destFolder, INT64_MAX, nullptr, nullptr);
}

SLOW_EXPORT void VornEnumZipFiles(void* context, const char* archivePath, const char* innerFolder,
    TVornEnumCallback callback, TVornBool probe)
{
    if (!callback || (innerFolder && *innerFolder))
        return;
    for (const TMember& member : readArchive(archivePath)) {
        TVornBool accepted = 0;
        callback(context, "", member.Name.c_str(), probe, 0, &accepted);
        if (probe && accepted)
            return;
    }
}

SLOW_EXPORT void VornGetAllZipFiles()
{
}
