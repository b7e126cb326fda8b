#pragma once
// Folders the app makes for its own files (its log, WebKit's data and caches): only its user enters
// them, whatever the process's file-creation mask.

#include <string>

namespace vantle::framework {

// Makes `path`, and every folder above it that is missing, with mode 0700. When `path` was there
// already, is this user's and lets others in, it is closed to them (the folders above are left as they
// are: they are not the app's). True when `path` is a folder afterwards.
bool make_private_folder(const std::string& path);

}  // namespace vantle::framework
