#pragma once
// Paths as settings files write them, and the places the program starts
// from: the folder of its own file and the working folder. Paths are
// narrow text (the ANSI code page on Windows, UTF-8 on POSIX).

#include <string>
#include <string_view>

namespace tickora::platform {

// The folder of the running program's file, ending in a separator; empty
// when it cannot be told or, on Windows, not be named in the ANSI code
// page, not even by its short (8.3) name.
std::string programFolder();
// The working folder, ending in a separator; empty as above.
std::string workingFolder();

// True when the path names an existing file that is no folder.
bool isExistingFile(const std::string& path);
// True when the path names an existing folder.
bool isExistingFolder(const std::string& path);

// True when the path does not depend on the working folder: on Windows a
// path that starts with a drive ("C:") or a separator ("\\server\share",
// "\data"); on POSIX one that starts with "/".
bool isAbsolutePath(std::string_view path);

// A path as a settings file writes it, in the platform's form. Settings
// are written for Windows, where "\" separates folders: on POSIX it does
// too ("out\" is the folder "out/"). Windows takes both as they are.
std::string nativeSeparators(std::string path);

// The path up to and with its last separator; empty for a bare name.
std::string folderPart(const std::string& path);

// The path of a folder, ending in a separator: the platform's own ("\" on
// Windows, "/" on POSIX) is added when it has none. An empty path stays
// empty (the working folder), and on Windows so does a drive alone ("C:").
std::string asFolder(std::string path);

// A key that two paths share when they name one file as the platform
// looks names up: "." and "name/.." are undone and repeated separators
// made one (on Windows "\" and "/" alike); on Windows also without regard
// to case (of the ANSI code page's letters) or to the dots and blanks that
// end a name, which Windows drops. Only the text is looked at: links,
// short (8.3) names and hard links are not seen through.
std::string comparablePath(const std::string& path);

}  // namespace tickora::platform
