// The file system side of writing an output safely: the file a name stands
// for once its symbolic links are followed, the temporary file beside it that
// takes the new contents, and the sync of a folder after a rename. What
// becomes of an output (its lock, its commit) is the output register's
// (files/outputregister.h).
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace textrec {

// The file that a name stands for when it is written: the symbolic links of
// its last component are followed, also a link to a file that does not exist
// yet, so that the link stays and the file it points to is written. A name
// that is not a link is returned as it is; a chain of more than 40 links
// ends at the 40th.
std::string resolveLinks(std::string_view name);

// The folder of a file name ("." for a name without one).
std::string folderOf(const std::string& path);

// The temporary file of this process beside target, and the stem that the
// temporary files of every run of the same target begin with. Both are
// hidden and say what they are: ".NAME.ptscan-tmp.PID".
//
// Every name that the output itself may have must work, up to the 255 bytes
// a file system allows: where ".NAME.ptscan-tmp." and a process number of
// ten digits would pass that limit (NAME longer than 232 bytes), NAME in the
// temporary and lock names is cut to its first 200 bytes followed by "~" and
// the 16 hexadecimal digits of the 64-bit FNV-1a hash of the whole NAME. The
// names so stay beside the target, begin as it does and say what they are.
std::string tempNameOf(const std::string& target);
std::string tempStemOf(const std::string& target);
inline constexpr std::size_t maxPlainHiddenBase = 232;
inline constexpr std::size_t shortHiddenHead = 200;

// NAME as the hidden names beside target have it (shortened as above); the
// lock file of the output register is ".NAME.ptscan-lock" with it too.
std::string hiddenBaseOf(const std::string& target);

// Creates the temporary file exclusively (never through an existing name or
// link). When old is given (the file it will replace) the temporary file
// takes its permission bits, and its owner where the system allows, as a
// rewrite in place would have kept them. Returns 0 or errno.
int createTemp(const std::string& temp, const struct stat* old, int& fd);

// Makes a rename or removal in the folder durable. Returns 0 or errno; a file
// system that cannot sync a folder is no failure.
int syncFolder(const std::string& folder);

}  // namespace textrec
