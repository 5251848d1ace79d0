// The file system side of writing an output safely: the file a name stands
// for once its symbolic links are followed, the temporary file beside it that
// takes the new contents, the lock that keeps two runs from writing it at
// once, and the sync of a folder after a rename.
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
std::string tempNameOf(const std::string& target);
std::string tempStemOf(const std::string& target);

// The lock file beside target: ".NAME.ptscan-lock".
std::string lockNameOf(const std::string& target);

// Creates the temporary file exclusively (never through an existing name or
// link). When old is given (the file it will replace) the temporary file
// takes its permission bits, and its owner where the system allows, as a
// rewrite in place would have kept them. Returns 0 or errno.
int createTemp(const std::string& temp, const struct stat* old, int& fd);

// Removes the temporary files that earlier runs of target left behind (a run
// ended by SIGKILL or a power loss). Only to be called while the lock of
// target is held: then no other run writes one of them.
void removeStaleTemps(const std::string& target);

// Makes a rename or removal in the folder durable. Returns 0 or errno; a file
// system that cannot sync a folder is no failure.
int syncFolder(const std::string& folder);

// Takes the lock of target without waiting. Returns 0 with the lock's file
// descriptor in fd, EWOULDBLOCK when another process holds it, or the errno
// that kept the lock file from being made. The lock dies with the process.
int lockTarget(const std::string& target, int& fd);

// Gives a lock back and removes its file.
void unlockTarget(const std::string& target, int fd);

}  // namespace textrec
