#include "files/samefile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "files/filnam.h"
#include "files/outputregister.h"
#include "inpkey/inpkey.h"
#include "runprot/exitrc.h"
#include "runprot/lfns.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/outfile.h"

namespace files {

std::vector<ReadKeyword> readKeywords;

namespace {
ClashHook clashHook = nullptr;
}  // namespace

void setClashHook(ClashHook hook) {
  clashHook = hook;
}

namespace {

namespace fs = std::filesystem;

// A name as it would be opened (left-adjusted, its variables resolved), and
// what is known of it: the identity of its file on disk when it exists, and
// otherwise its absolute name free of "." and "..". Both are found when first
// asked: a campaign lists a thousand inputs, and most comparisons need
// neither.
class FileIdentity {
 public:
  explicit FileIdentity(std::string_view name) {
    std::string text = textrec::fit(textrec::stripped(name), 255);
    RPLENVAR(0, text);
    opened_ = textrec::trimmed(text);
  }

  bool exists() {
    if (!statted_) {
      struct stat st {};
      exists_ = ::stat(opened_.c_str(), &st) == 0;
      dev_ = st.st_dev;
      ino_ = st.st_ino;
      statted_ = true;
    }
    return exists_;
  }
  // Whether the file is asked about afresh at the next exists(): a file
  // that exists keeps its identity while the run reads it, one that does
  // not may appear.
  void forgetIfAbsent() {
    if (statted_ && !exists_) statted_ = false;
  }
  bool sameFileOnDisk(const FileIdentity& o) const { return dev_ == o.dev_ && ino_ == o.ino_; }

  // The absolute name of the file that the name stands for, normal as
  // lexically_normal() makes it, so that equal texts are equal paths and
  // unequal texts unequal paths. Links are followed, also to a file that
  // does not exist yet: two names that reach one file through links are one
  // file before either is written.
  const std::string& path(const fs::path& cwd) {
    if (!pathKnown_) {
      // Made absolute before normalising: a relative name of which nothing
      // exists yet would otherwise stay relative.
      const fs::path p(textrec::resolveLinks(opened_));
      const fs::path abs = (p.is_absolute() ? p : cwd / p).lexically_normal();
      // The folders on the way may be links too.
      std::error_code ec;
      const fs::path canon = fs::weakly_canonical(abs, ec);
      path_ = (ec ? abs : canon).native();
      pathKnown_ = true;
    }
    return path_;
  }

  // The name as it is opened.
  const std::string& opened() const { return opened_; }

 private:
  std::string opened_;
  bool statted_ = false;
  bool exists_ = false;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool pathKnown_ = false;
  std::string path_;
};

// Two existing files are the same when they are one file on disk, whatever
// the spelling or link; two absent ones when their absolute names are equal.
// A name whose file is absent cannot be one file with an existing one under
// any name: the name it resolves to would name that file. Resolving names
// costs a look-up per folder on the way, for each of a thousand inputs
// against an output not written yet, so only two absent files are resolved.
bool sameIdentity(FileIdentity& a, FileIdentity& b, const fs::path& cwd) {
  const bool exists = a.exists();
  if (exists != b.exists()) return false;
  if (exists) return a.sameFileOnDisk(b);
  return a.path(cwd) == b.path(cwd);
}

fs::path currentDir() {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  return ec ? fs::path() : cwd;
}

// The identities of the files that the run reads, kept from one check of an
// output to the next: a campaign lists a thousand inputs and several outputs
// are checked against each. What is found of a file that exists is kept;
// whether a file that was absent exists is asked again at the next check
// that needs it. A different list of names or working folder starts afresh.
class InputIdentities {
 public:
  // Once per check, before its first get().
  void bind(const std::vector<std::string>& names, const fs::path& cwd) {
    if (cwd == cwd_ && names == names_) {
      for (FileIdentity& id : ids_) id.forgetIfAbsent();
      return;
    }
    cwd_ = cwd;
    names_ = names;
    ids_.clear();
    ids_.reserve(names.size());
    for (const std::string& n : names) ids_.emplace_back(n);
  }

  // Input i of the names given to bind().
  FileIdentity& get(std::size_t i) { return ids_[i]; }

 private:
  fs::path cwd_;
  std::vector<std::string> names_;
  std::vector<FileIdentity> ids_;
};

InputIdentities inputIdentities;

// The values of a keyword as the input file gives them, without the copies
// of READKEYS and its "not found" message: those of the first keyword of the
// name, none when there is no such keyword or the input file is not read.
const std::vector<std::string>& storedValues(std::string_view keyWord) {
  static const std::vector<std::string> none;
  if (inpkey::inpKey.status != 2) return none;
  for (const inpkey::t_key& k : inpkey::inpKey.keys) {
    if (textrec::eqPadded(k.name, keyWord)) return k.value;
  }
  return none;
}

}  // namespace

bool sameFile(std::string_view name1, std::string_view name2) {
  if (textrec::isBlank(name1) || textrec::isBlank(name2)) return false;
  if (textrec::eqPadded(textrec::stripped(name1), textrec::stripped(name2))) return true;
  const fs::path cwd = currentDir();
  FileIdentity a(name1);
  FileIdentity b(name2);
  return sameIdentity(a, b, cwd);
}

std::vector<std::string> readFileNames() {
  std::vector<std::string> names;
  if (inpkey::inpKey.status < 2) return names;
  names.emplace_back(textrec::trimmed(inpkey::inpKey.filNam));
  // The values as READKEYS hands them out (255 characters), cut to the
  // width that is opened; held without their trailing blanks, which name
  // nothing, so that a list of a thousand short names costs little.
  auto add = [&](std::string_view keyWord, std::size_t width, bool allValues) {
    for (const std::string& v : storedValues(keyWord)) {
      const std::string_view value =
          std::string_view(v).substr(0, std::min<std::size_t>(255, width));
      if (!textrec::isBlank(std::string_view(v).substr(0, 255))) {
        names.emplace_back(textrec::trimmed(value));
      }
      if (!allValues) break;
    }
  };
  add("SYSINP", 255, false);
  for (const ReadKeyword& k : readKeywords) add(k.keyWord, k.width, k.allValues);
  return names;
}

void CKOUTFIL(std::string_view msgHead, std::string_view keyWord, std::string_view filNam,
              bool hold) {
  if (textrec::isBlank(filNam)) return;
  // The output is identified once; a campaign lists a thousand inputs.
  const fs::path cwd = currentDir();
  FileIdentity output(filNam);
  const std::vector<std::string> inputs = readFileNames();
  inputIdentities.bind(inputs, cwd);
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string& input = inputs[i];
    if (textrec::isBlank(input)) continue;
    if (!textrec::eqPadded(textrec::stripped(filNam), textrec::stripped(input)) &&
        !sameIdentity(output, inputIdentities.get(i), cwd)) {
      continue;
    }
    if (clashHook) clashHook(textrec::trimmed(keyWord), {});
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "OUTPUT FILE WOULD OVERWRITE AN INPUT FILE",
                    "KEYWORD: ", textrec::trimmed(keyWord),
                    "FILE   : ", textrec::trimmed(textrec::stripped(filNam)));
    runprot::EXITRC(2);
  }

  // Two outputs in one file would overwrite or mix each other's records.
  for (const OutputFile& other : outputFiles) {
    if (textrec::eqPadded(other.keyWord, keyWord)) continue;
    FileIdentity otherId(other.name);
    if (!textrec::eqPadded(textrec::stripped(filNam), textrec::stripped(other.name)) &&
        !sameIdentity(output, otherId, cwd)) {
      continue;
    }
    if (clashHook) clashHook(textrec::trimmed(keyWord), textrec::trimmed(other.keyWord));
    textrec::putRec(runprot::errLfn, "(/,A,/,16X,A,A,A,A,/,16X,A,A,/)",
                    std::string(msgHead) + "TWO OUTPUT FILES WOULD BE THE SAME FILE",
                    "KEYWORDS: ", textrec::trimmed(other.keyWord), " AND ",
                    textrec::trimmed(keyWord),
                    "FILE    : ", textrec::trimmed(textrec::stripped(filNam)));
    runprot::EXITRC(2);
  }
  // The output is the run's from here on: locked, or the run ends.
  if (hold) {
    holdOutput(msgHead, keyWord, filNam);
  } else {
    outputFiles.push_back({std::string(textrec::trimmed(keyWord)), std::string(filNam)});
  }
}

}  // namespace files
