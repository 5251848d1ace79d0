#include "files/samefile.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "files/filnam.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"

namespace files {

std::vector<ReadKeyword> readKeywords;
std::vector<OutputFile> outputFiles;

namespace {

namespace fs = std::filesystem;

// A name as it would be opened (left-adjusted, its variables resolved) with
// the identity of its file on disk when it exists, and otherwise its absolute
// name free of "." and "..".
struct FileIdentity {
  fs::path path;
  bool exists = false;
  dev_t dev = 0;
  ino_t ino = 0;
};

FileIdentity identify(std::string_view name, const fs::path& cwd) {
  std::string text = textrec::fit(textrec::stripped(name), 255);
  RPLENVAR(0, text);
  const std::string opened(textrec::trimmed(text));
  FileIdentity id;
  struct stat st {};
  if (::stat(opened.c_str(), &st) == 0) {
    id.exists = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  // Made absolute before normalising: a relative name of which nothing
  // exists yet would otherwise stay relative.
  const fs::path p(opened);
  id.path = (p.is_absolute() ? p : cwd / p).lexically_normal();
  return id;
}

// Two existing files are the same when they are one file on disk, whatever
// the spelling or link; otherwise only equal absolute names are the same.
bool sameIdentity(const FileIdentity& a, const FileIdentity& b) {
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  return a.path == b.path;
}

fs::path currentDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path() : cwd;
}

// The identities of the files that the run reads, kept from one check of an
// output to the next: a campaign lists a thousand inputs and several outputs
// are checked against each. Only the identity of a file that exists is kept,
// since a file does not change its identity while the run reads it; a name
// of which nothing exists is identified again at every check. Each input is
// identified when the check reaches it, in the same order as without the
// cache. A different list of names or working folder starts afresh.
class InputIdentities {
 public:
  // Once per check, before its first get().
  void bind(const std::vector<std::string>& names, const fs::path& cwd) {
    if (cwd == cwd_ && sameNames(names)) return;
    cwd_ = cwd;
    names_.clear();
    for (const std::string& n : names) names_.emplace_back(textrec::trimmed(n));
    ids_.assign(names.size(), Kept{});
  }

  // Input i of the names given to bind().
  FileIdentity get(const std::vector<std::string>& names, std::size_t i, const fs::path& cwd) {
    Kept& k = ids_[i];
    if (k.exists) return {.path = fs::path(k.path), .exists = true, .dev = k.dev, .ino = k.ino};
    FileIdentity id = identify(names[i], cwd);
    if (id.exists) k = {.path = id.path.native(), .exists = true, .dev = id.dev, .ino = id.ino};
    return id;
  }

 private:
  // The names are kept without their trailing blanks, which do not change
  // what a name identifies, so that a thousand padded names cost little.
  bool sameNames(const std::vector<std::string>& names) const {
    if (names.size() != names_.size()) return false;
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (textrec::trimmed(names[i]) != names_[i]) return false;
    }
    return true;
  }

  // A path object holds its parsed parts besides its text; the text alone
  // is kept, and a thousand of them cost little.
  struct Kept {
    std::string path;
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
  };

  fs::path cwd_;
  std::vector<std::string> names_;
  std::vector<Kept> ids_;
};

InputIdentities inputIdentities;

// The values of a keyword without the "not found" message of READKEYS.
std::vector<std::string> quietValues(std::string_view keyWord) {
  std::vector<std::string> keyValue;
  if (!KEYEXIST(keyWord)) return keyValue;
  int irc = 0;
  inpkey::READKEYS(keyWord, keyValue, irc);
  return keyValue;
}

}  // namespace

bool sameFile(std::string_view name1, std::string_view name2) {
  if (textrec::isBlank(name1) || textrec::isBlank(name2)) return false;
  if (textrec::eqPadded(textrec::stripped(name1), textrec::stripped(name2))) return true;
  const fs::path cwd = currentDir();
  return sameIdentity(identify(name1, cwd), identify(name2, cwd));
}

std::vector<std::string> readFileNames() {
  std::vector<std::string> names;
  if (inpkey::inpKey.status < 2) return names;
  names.push_back(inpkey::inpKey.filNam);
  auto add = [&](std::string_view keyWord, std::size_t width, bool allValues) {
    for (const std::string& v : quietValues(keyWord)) {
      if (!textrec::isBlank(v)) names.push_back(textrec::fit(v, width));
      if (!allValues) break;
    }
  };
  add("SYSINP", 255, false);
  for (const ReadKeyword& k : readKeywords) add(k.keyWord, k.width, k.allValues);
  return names;
}

void CKOUTFIL(std::string_view msgHead, std::string_view keyWord, std::string_view filNam) {
  if (textrec::isBlank(filNam)) return;
  // The output is identified once; a campaign lists a thousand inputs.
  const fs::path cwd = currentDir();
  const FileIdentity output = identify(filNam, cwd);
  const std::vector<std::string> inputs = readFileNames();
  inputIdentities.bind(inputs, cwd);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    if (textrec::isBlank(input)) continue;
    if (!textrec::eqPadded(textrec::stripped(filNam), textrec::stripped(input)) &&
        !sameIdentity(output, inputIdentities.get(inputs, i, cwd))) {
      continue;
    }
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "OUTPUT FILE WOULD OVERWRITE AN INPUT FILE",
                    "KEYWORD: ", textrec::trimmed(keyWord),
                    "FILE   : ", textrec::trimmed(textrec::stripped(filNam)));
    runprot::EXITRC(2);
  }

  // Two outputs in one file would overwrite or mix each other's records.
  for (const OutputFile& other : outputFiles) {
    if (textrec::eqPadded(other.keyWord, keyWord)) continue;
    if (!textrec::eqPadded(textrec::stripped(filNam), textrec::stripped(other.name)) &&
        !sameIdentity(output, identify(other.name, cwd))) {
      continue;
    }
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "TWO OUTPUT FILES WOULD BE THE SAME FILE",
                    "KEYWORDS: ", textrec::trimmed(other.keyWord), " AND ",
                    textrec::trimmed(keyWord),
                    "FILE    : ", textrec::trimmed(textrec::stripped(filNam)));
    runprot::EXITRC(2);
  }
  std::erase_if(outputFiles,
                [&](const OutputFile& o) { return textrec::eqPadded(o.keyWord, keyWord); });
  outputFiles.push_back({std::string(textrec::trimmed(keyWord)), std::string(filNam)});
}

}  // namespace files
