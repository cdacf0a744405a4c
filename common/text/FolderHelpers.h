#pragma once
// Folder creation and folder listing for the viewer's snapshot, AVI and event-picture
// folders. Paths use "/".
#include <string>
#include <string_view>
#include <vector>

namespace Module_PublicFunction {

// Creates every missing level of a folder path, the last one included ("a/b/" and
// "a/b" both end in folder b). A path that names an existing file creates nothing.
// The first level that cannot be created is logged under
// "Module_PublicFunction - CheckDir" and ends the walk.
void CheckDir(std::string_view path);

// True while CheckDir runs. Code about to create snapshot, AVI or event-picture
// folders waits while it is set.
bool bCheckDirBusy();

// The files (not sub-folders) of a folder whose names match a wildcard pattern
// (see WildcardMatch), compared case-blind, as folder + name in the order the system
// lists them. Sub-folders are not searched. `folder` gets a trailing "/" when it
// lacks one. When nothing matches the list holds one entry, the empty text.
std::vector<std::string> GetFileList(std::string& folder, std::string_view pattern);

} // namespace Module_PublicFunction
