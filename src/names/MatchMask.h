// File-name masks with "*" and "?": the folder tree's file types and the
// archive registry's member masks. Pure logic; runs on any thread.
#pragma once

#include <QString>

// True when Name matches Mask. "*" stands for any run of characters (also
// none), "?" for exactly one; with IgnoreCase, ASCII letters match either
// case. A mask ending in "." asks for names without an extension: "*."
// matches exactly the names without "."; a mask whose only "." is its last
// character never matches a name holding "."; any other such mask is matched
// against the name with "." appended.
bool MatchMask(const QString& name, const QString& mask, bool ignoreCase);
