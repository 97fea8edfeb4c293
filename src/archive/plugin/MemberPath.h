// Member paths of the plug-in in one form, whatever the archive wrote: "/"
// between folders, no empty or "." parts, no "/" at the end. Pure logic.
#pragma once

#include <string>

// Raw with "\\" taken as "/" and its empty and "." parts dropped; a leading
// "/" stays, so that an absolute name is still seen as one. EndsWithSlash
// (when given) tells whether Raw ended in "/" (or "/.").
std::string NormalizeMemberPath(const char* raw, bool* endsWithSlash = nullptr);

// A name that could land outside the folder it is extracted into: empty,
// absolute, with a ".." part, or starting with a drive ("C:").
bool IsUnsafeMemberPath(const std::string& path);

// A name the program could not open again: its path rules cut names at "|"
// (between archive levels) and at ":", so a member holding either would be
// listed under a name that names nothing.
bool HasSeparatorOfThePathRules(const std::string& path);
