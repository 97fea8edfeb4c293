/*
 * Splits member names at their slashes and rebuilds or tests them part by part; the two tests look
 * for "/" but not for a backslash, so they expect a name that NormalizeMemberPath has already
 * rewritten.
 */
#include "archive/plugin/MemberPath.h"

std::string NormalizeMemberPath(const char* raw, bool* endsWithSlash)
{
    std::string text = raw ? raw : "";
    for (char& c : text) {
        if (c == '\\')
            c = '/';
    }
    // Noted before the split, which drops the empty part in front of a leading slash. "/a//b/" is
    // rebuilt as "a/b" and returned as "/a/b", with trailing true.
    const bool absolute = !text.empty() && text.front() == '/';
    std::string path;
    bool trailing = false;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('/', start);
        const std::string part = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const bool last = end == std::string::npos;
        if (part.empty() || part == ".") {
            // "dir/" and "dir/." both name the folder itself.
            if (last)
                trailing = !path.empty();
        } else {
            if (!path.empty())
                path += '/';
            path += part;
            if (last)
                trailing = false;
        }
        if (last)
            break;
        start = end + 1;
    }
    if (endsWithSlash)
        *endsWithSlash = trailing;
    return absolute ? "/" + path : path;
}

bool IsUnsafeMemberPath(const std::string& path)
{
    if (path.empty() || path.front() == '/')
        return true;
    size_t start = 0;
    for (;;) {
        const size_t end = path.find('/', start);
        const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Whole parts are compared: "a/../b" is unsafe, "a..b" is not. NormalizeMemberPath keeps
        // ".." parts, so they are still here to be found.
        if (part == "..")
            return true;
        if (start == 0 && part.size() == 2 && part[1] == ':')
            return true;
        if (end == std::string::npos)
            return false;
        start = end + 1;
    }
}

bool HasSeparatorOfThePathRules(const std::string& path)
{
    return path.find_first_of("|:") != std::string::npos;
}
