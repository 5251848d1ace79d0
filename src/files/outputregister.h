// The output register: what becomes of every file that the run writes. It
// holds every data output (FILBAD, FIL_OK, CLKOUT, STAREP, STAPLT and the run
// summary, all written whole) and the locks of every output, the program
// output and error file included. Each output goes through one life cycle:
//
//   hold      holdOutput(), once its name has passed the clash check: the
//             name's variables resolved and then its symbolic links (the link
//             stays, the file it points to is the target); the lock file
//             .NAME.ptscan-lock beside the target taken without waiting, or
//             the run ends (another run holds it, or the lock file cannot be
//             opened or made: a run never writes an output it has not
//             locked); the temporary files that killed runs left beside the
//             target removed; the output registered under its keyword.
//   write     the unit table opens it (textrec::OutputKind::whole) on a
//             temporary file .NAME.ptscan-tmp.PID beside the target, made
//             exclusively with the permission bits of the file it replaces;
//             its records go there; its close hands the temporary file, still
//             open, to the register (or, for an empty list, the wish to
//             delete the target). Nothing of the target changes.
//   commit    commitOutputs(), the one commit point, at the successful end of
//             the run: every output still open closed, every temporary file
//             synced (a failure: all roll back); the finish mark (the old run
//             summary) removed; then the renames (and deletions of empty
//             lists) one right after the other, in the order of the closes,
//             stopping at the first that fails; then the folders synced. The
//             run summary, written once it knows what became of the others,
//             is committed last by itself: until it is in place, its absence
//             says that the run has not finished.
//   roll back abandonOutputs(): every temporary file removed, every target as
//             it was. Every early end and every handled signal.
//   release   releaseOutputLocks(), as the process ends.
//
// Names longer than a file system takes for the hidden files are shortened
// as textrec/outfile.h describes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The outputs held by the run, as far as their names have passed CKOUTFIL:
// no two of them may be one file.
struct OutputFile {
  std::string keyWord;
  std::string name;
};
extern std::vector<OutputFile> outputFiles;

// Holds the output of keyWord named filNam (see above); ends the run with
// return code 2 and a message with msgHead when its lock cannot be taken.
// A device, FIFO or socket is not locked: it is written as it is, never
// replaced or deleted.
void holdOutput(std::string_view msgHead, std::string_view keyWord, std::string_view filNam);

// The lock of an output that the name (variables resolved) stands for: 0,
// EWOULDBLOCK when another run holds it, or why it could not be taken (see
// lockTarget). lockName, when given, gets the name of the lock file. A
// target in a folder that does not exist is not locked: nothing can be
// written there, and the output's open (or an earlier check) ends the run.
int lockOutput(std::string_view name, std::string* lockName = nullptr);

// The lock file beside target and its primitives. lockTarget takes the lock
// without waiting: 0 with the lock's descriptor in fd, EWOULDBLOCK when
// another process holds it, lockNotRegular when something else than a
// regular file stands at the lock name (it is not followed, truncated or
// removed), or the errno that kept the lock file from being opened or made.
// Lock files are made with lockFileMode whatever the umask, so that every
// user who may write the output can open its lock. The lock dies with the
// process; unlockTarget gives it back and removes its file.
inline constexpr int lockNotRegular = -1;
inline constexpr unsigned lockFileMode = 0644;
std::string lockNameOf(const std::string& target);
int lockTarget(const std::string& target, int& fd);
void unlockTarget(const std::string& target, int fd);
// What a failure of lockTarget means, for the message that ends the run.
std::string lockErrorText(int err);

// Removes the temporary files that earlier runs of target left behind (a run
// ended by SIGKILL or a power loss). Only while the lock of target is held:
// then no other run writes one of them.
void removeStaleTemps(const std::string& target);

// Gives back every lock of the run and removes the lock files.
void releaseOutputLocks();

// The output whose file says that the outputs beside it are those of a run
// that finished (the run summary; blank for none): a commit that puts other
// outputs in place removes its old file first.
void setFinishMark(std::string_view name);

// What a commit did, for tests: a step that failed, with the output's name
// as opened (the folder for a folder's sync).
struct CommitFailure {
  enum class Step { sync, rename, remove, folder };
  Step step = Step::sync;
  int lfn = 0;
  std::string name;
  int err = 0;
};

struct CommitOptions {
  // Gets every failed step.
  std::vector<CommitFailure>* failures = nullptr;
  // Runs once every output is synced, before the first is put in place;
  // false from it (it tells why) puts none in place.
  std::function<bool()> beforePlacing;
};

// The commit point (see above). Every failure is reported with the title
// msgHead and what failed; when a rename or deletion failed, the error
// channel also lists which outputs are new and which old. False when
// something failed.
bool commitOutputs(std::string_view msgHead, const CommitOptions& options = {});

// The roll back: every output not committed, open or closed, leaves its
// target as it was and its temporary file is removed.
void abandonOutputs();

// Whether the commit of the run has put the output opened under the name in
// place (or deleted it, as its close asked): false before any commit, and for
// an output whose file kept its old contents. For the run summary, which
// says what became of every output.
bool outputCommitted(std::string_view name);
// Forgets the commit of an earlier run in the same process.
void forgetCommit();

}  // namespace files
