#include "scanner/optcheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <set>
#include <vector>

#include "files/filnam.h"
#include "files/samefile.h"
#include "inpkey/inpkey.h"
#include "runprot/process.h"
#include "scanner/keywords.h"
#include "scanner/screening.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"
#include "textrec/layout.h"
#include "textrec/listio.h"

namespace scanner {

namespace {

namespace fs = std::filesystem;

// A file that a run of the options file would read or write.
struct FileUse {
  std::string keyWord;  // the keyword that names it, "FILLST(3)" for a list entry
  std::string name;     // as given, leading and trailing blanks removed
};

class Checker {
 public:
  explicit Checker(std::string_view inpFil) : inpFil_(textrec::stripped(inpFil)) {}

  std::string run(int& problems);

 private:
  void problem(const std::string& text) {
    out_ += "problem: " + text + "\n";
    ++problems_;
  }
  void note(const std::string& text) { out_ += "note: " + text + "\n"; }
  void line(std::string_view tag, const std::string& text) {
    out_ += std::string(tag) + ": " + text + "\n";
  }

  // The first keyword of that name, as a run takes it; null when missing.
  static const inpkey::t_key* find(std::string_view keyWord) {
    for (const inpkey::t_key& k : inpkey::inpKey.keys) {
      if (textrec::eqPadded(k.name, keyWord)) return &k;
    }
    return nullptr;
  }
  static bool has(std::string_view keyWord) { return find(keyWord) != nullptr; }
  // The first value without its edge blanks; empty when missing or blank.
  static std::string first(std::string_view keyWord) {
    const inpkey::t_key* k = find(keyWord);
    if (k == nullptr || k->value.empty()) return {};
    return std::string(textrec::stripped(k->value[0]));
  }

  void keywords();
  bool checkBox(std::string_view keyWord, std::string_view what, bool needed);
  void channels();
  void titleBlock();
  void descriptions();
  void detection();
  void clockFiles();
  void fileList();
  void deletions();
  void files();
  std::string fileLine(const FileUse& f, std::string_view use);
  void limitsAndRules();

  std::string inpFil_;
  std::string out_;
  int problems_ = 0;
  std::vector<FileUse> inputs_;
  std::vector<FileUse> outputs_;
  bool rmsOpt_ = false;
};

std::string inQuotes(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

// The name as a run opens it: variables resolved from ENVIRONMENT, without
// a message.
std::string resolved(std::string_view name) {
  std::string text = textrec::fit(name, 255);
  files::RPLENVAR(0, text);
  return std::string(textrec::stripped(text));
}

// The references that stay in a resolved name: ${NAME} or $X.
std::vector<std::string> unresolved(std::string_view name) {
  std::vector<std::string> refs;
  for (std::size_t p = name.find('$'); p != std::string_view::npos; p = name.find('$', p + 1)) {
    if (p + 1 < name.size() && name[p + 1] == '{') {
      const std::size_t close = name.find('}', p);
      refs.emplace_back(name.substr(p, close == std::string_view::npos ? close : close - p + 1));
    } else {
      refs.emplace_back(name.substr(p, 2));
    }
  }
  return refs;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string s;
  for (const std::string& p : parts) s += (s.empty() ? "" : ", ") + p;
  return s;
}

std::string currentFolder() {
  char buf[PATH_MAX];
  return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

std::string Checker::run(int& problems) {
  line("options file", inQuotes(inpFil_) +
                           "; names in it are taken relative to the current folder " +
                           currentFolder());
  keywords();
  if (has("STRICT")) {
    if (checkBox("STRICT", "strict run", false)) {
      note("STRICT 1: every message that a run would let pass ends it with an error");
    }
  }
  channels();
  titleBlock();
  descriptions();
  detection();
  clockFiles();
  const struct {
    const char* key;
    const char* what;
  } reports[] = {
      {"STAREP", "station report"}, {"STAPLT", "station chart"}, {"RUNSUM", "run summary"}};
  for (const auto& r : reports) {
    const std::string name = first(r.key);
    if (name.empty()) {
      note(std::string(r.key) + ": not given; no " + r.what);
    } else {
      outputs_.push_back({r.key, name});
    }
  }
  fileList();
  deletions();
  files();
  limitsAndRules();
  problems = problems_;
  line("result", problems_ == 0
                     ? std::string("no problem found; a run would start without a message")
                     : std::to_string(problems_) + (problems_ == 1 ? " problem" : " problems") +
                           " found; a run would not start without a message");
  return out_;
}

// Keywords that no run reads: misspelt ones above all, which leave their
// option at its default without a word.
void Checker::keywords() {
  std::set<std::string> seen;
  for (const inpkey::t_key& k : inpkey::inpKey.keys) {
    const std::string name(textrec::trimmed(k.name));
    if (!seen.insert(name).second) {
      note(name + ": given again; a run reads only the first " + name);
      continue;
    }
    const KnownKeyword* known = knownKeyword(name);
    if (known == nullptr) {
      const std::string nearest = nearestKeyword(name);
      problem(name + ": unknown keyword" +
              (nearest.empty() ? std::string(", ptscan does not read it")
                               : ", did you mean " + nearest + "?"));
    } else if (!known->read) {
      note(name + ": " + std::string(known->what) + ", not read by ptscan");
    }
  }
}

// A check box as a run checks it: 0 or 1. True when it is 1.
bool Checker::checkBox(std::string_view keyWord, std::string_view what, bool needed) {
  const std::string key(keyWord);
  if (!has(keyWord)) {
    if (needed) {
      problem(key + ": missing; a run says \"Keyword " + inQuotes(key) +
              " not found.\" and takes 0 (" + std::string(what) + " off)");
    }
    return false;
  }
  const std::string value = first(keyWord);
  int a = 0;
  int b = 1;
  const bool read = !value.empty() && textrec::listRead(value, a) == textrec::RecStatus::ok &&
                    textrec::listRead(value, b) == textrec::RecStatus::ok && a == b;
  if (!read || (a != 0 && a != 1)) {
    problem(key + ": " + inQuotes(value) + " is neither 0 nor 1; a run reports it and takes 0 (" +
            std::string(what) + " off)");
    return false;
  }
  return a == 1;
}

void Checker::channels() {
  const std::string inp = first("SYSINP");
  if (!inp.empty()) inputs_.push_back({"SYSINP", inp});

  const std::string out = first("SYSOUT");
  if (out.empty()) {
    note("SYSOUT: not given; the program output goes to the console");
  } else {
    outputs_.push_back({"SYSOUT", out});
  }

  const std::string err = first("SYSERR");
  if (has("ERRMRG") && checkBox("ERRMRG", "merge of the errors into the program output", false)) {
    note("ERRMRG 1: error messages go into the program output");
  } else if (has("ERRMRG") && err.empty()) {
    problem("SYSERR: " + std::string(has("SYSERR") ? "blank" : "missing") +
            " while ERRMRG is 0; a run ends with \"File name not found or blank\"");
  } else if (err.empty() || textrec::eqPadded(err, "SYSOUT")) {
    note("SYSERR: " + std::string(err.empty() ? "not given" : "SYSOUT") +
         "; error messages go where the program output goes");
  } else {
    outputs_.push_back({"SYSERR", err});
  }

  // A name ending in two digits looks like the menu's default name.
  if (out.size() >= 2 && has("SYSODEF")) {
    int number = 0;
    const bool numbered = textrec::getRec(std::string_view(out).substr(out.size() - 2), "(I2)",
                                          number) == textrec::RecStatus::ok;
    if (!checkBox("SYSODEF", "default name of the program output", false) && numbered) {
      problem("SYSODEF: 0 while SYSOUT " + inQuotes(out) +
              " ends in two digits; a run warns \"Special program output requested, but default "
              "file name found.\"");
    }
  }
}

void Checker::titleBlock() {
  if (first("TITLE").empty()) {
    problem(std::string("TITLE: ") + (has("TITLE") ? "blank" : "missing") +
            "; a run warns \"Please enter a title to characterize the program run.\"");
  }
  if (first("CAMPAIGN").empty()) note("CAMPAIGN: not given; the title block shows no campaign");
  if (first("SES_INFO").empty() || first("YR4_INFO").empty()) {
    note("SES_INFO, YR4_INFO: not both given; the title block shows the session as unknown");
  }
  std::string user = textrec::fit("${USER}", 80);
  files::RPLENVAR(0, user);
  if (!textrec::isBlank(user) && !unresolved(textrec::trimmed(user)).empty()) {
    note("ENVIRONMENT: USER not defined; the title block shows \"User name      : ${USER}\"");
  }
}

// Each described keyword is looked up when the run lists its files.
void Checker::descriptions() {
  for (const inpkey::t_key& k : inpkey::inpKey.keys) {
    const std::string name(textrec::trimmed(k.name));
    if (name.rfind("DESCR_", 0) != 0 || name.size() == 6) continue;
    const std::string described = name.substr(6);
    if (!has(described)) {
      problem(name + ": describes " + described +
              ", which the options file lacks; a run says \"Keyword " + inQuotes(described) +
              " not found.\" when it lists the files");
    }
  }
}

void Checker::detection() {
  rmsOpt_ = checkBox("RMS_OPT", "bad station detection", true);
  if (!rmsOpt_) {
    note(
        "RMS_OPT 0: no bad station detection; RMSMAX, LINOUT, FILBAD, FIL_OK, DELPHS and the "
        "directories and extensions are not read, no list is written");
    return;
  }
  for (const char* key : {"RMSMAX", "LINOUT"}) {
    const std::string value = first(key);
    double real = 0.0;
    int integer = 0;
    const bool isReal = std::string_view(key) == "RMSMAX";
    if (!has(key)) {
      problem(std::string(key) + ": missing; a run with RMS_OPT 1 ends with \"Keyword " +
              inQuotes(key) + " not found.\"");
    } else if (!value.empty() &&
               (isReal ? textrec::listRead(value, real) : textrec::listRead(value, integer)) !=
                   textrec::RecStatus::ok) {
      problem(std::string(key) + ": " + inQuotes(value) +
              (isReal ? " is no number" : " is no integer") +
              "; a run ends with \"wrong entry for keyword\"");
    }
  }
  for (const char* key : {"FILBAD", "FIL_OK"}) {
    const std::string name = first(key);
    if (name.empty()) {
      note(std::string(key) + ": not given; no list of the files of " +
           (std::string_view(key) == "FILBAD" ? "rejected" : "accepted") + " stations");
    } else {
      outputs_.push_back({key, name});
    }
  }
  for (const char* key : {"EXTCZH", "EXTCZO", "EXTPZH", "EXTPZO"}) {
    if (!has(key)) {
      problem(std::string(key) + ": missing; a run says \"Keyword " + inQuotes(key) +
              " not found.\" and takes no extension");
    }
  }
  for (const char* key : {"DIRCZH", "DIRCZO", "DIRPZH", "DIRPZO"}) {
    if (!has(key)) {
      problem(std::string(key) + ": missing; a run says \"Keyword " + inQuotes(key) +
              " not found.\" and takes no directory");
      continue;
    }
    const std::string dir = first(key);
    const std::string res = resolved(dir);
    line("directory", std::string(key) + ": " + inQuotes(dir) +
                          (res != dir ? " = " + inQuotes(res) : std::string()));
    if (const auto refs = unresolved(res); !refs.empty()) {
      problem(std::string(key) + ": " + joined(refs) +
              " not defined under ENVIRONMENT; a run warns \"Variable ... not resolved\" and "
              "lists the names with it");
    }
  }
  if (!first("FILBAD").empty()) {
    if (checkBox("DELPHS", "phase files in FILBAD", true)) {
      note("DELPHS 1: FILBAD names the phase files of a rejected station too");
    }
  }
}

void Checker::clockFiles() {
  const std::string inp = first("CLKINP");
  if (inp.empty()) {
    note("CLKINP: not given; no clock file is adapted");
    return;
  }
  const std::string out = first("CLKOUT");
  if (out.empty()) {
    problem(
        "CLKOUT: not given while CLKINP is; a run warns \"NO BROADCAST CLOCK OUTPUT FILE "
        "SPECIFIED\" and adapts no clock file");
    return;
  }
  if (files::sameFile(inp, out)) {
    problem(
        "CLKOUT: names the file of CLKINP; a run warns \"THE NAMES FOR THE INPUT AND RESULT "
        "SATELLITE CLOCK FILE HAVE TO BE DIFFERENT.\" and leaves it alone");
    return;
  }
  inputs_.push_back({"CLKINP", inp});
  outputs_.push_back({"CLKOUT", out});
}

void Checker::fileList() {
  if (!has("RADIO_1")) {
    problem(
        "RADIO_1: missing; a run says \"Keyword \\\"RADIO_1\\\" not found.\" and scans no file");
    return;
  }
  const std::string radio = first("RADIO_1");
  std::string listKey;
  if (radio == "1") {
    listKey = "FILLST";
  } else if (radio == "0") {
    listKey = "OUTPUT";
  } else {
    problem("RADIO_1: " + inQuotes(radio) +
            " is neither 1 (FILLST) nor 0 (OUTPUT); a run scans no file and says nothing");
    return;
  }
  const inpkey::t_key* list = find(listKey);
  if (list == nullptr) {
    problem(listKey + ": missing while RADIO_1 is " + radio + "; a run says \"Keyword " +
            inQuotes(listKey) + " not found.\" and scans no file");
    return;
  }
  const std::string titleKey = listKey + "_TXT_COL_1";
  if (!has(titleKey)) {
    problem(titleKey + ": missing; a run says \"Keyword " + inQuotes(titleKey) +
            " not found.\" and titles the list \"Title not specified\"");
  }
  if (list->value.empty() || textrec::isBlank(list->value[0])) {
    note(listKey + ": empty; no file is scanned");
    return;
  }
  if (list->value.size() > static_cast<std::size_t>(MAXFIL)) {
    problem(listKey + ": " + std::to_string(list->value.size()) + " files, more than " +
            std::to_string(MAXFIL) + "; a run ends with \"too many files\"");
  }
  for (std::size_t i = 0; i < list->value.size(); ++i) {
    inputs_.push_back({listKey + "(" + std::to_string(i + 1) + ")",
                       std::string(textrec::stripped(list->value[i]))});
  }
}

void Checker::deletions() {
  for (const std::string& entry : inpkey::inpKey.delFil) {
    const std::string name(textrec::stripped(entry));
    if (name.empty()) continue;
    if (name.find('$') != std::string::npos) {
      note("DELETE_FILES: " + inQuotes(name) + " holds a variable; a run leaves it alone");
    } else {
      line("file", "DELETE_FILES: " + inQuotes(name) + ": deleted at the end of the run");
    }
  }
}

// The "file" line of a file the run reads or writes (use), as named and as
// resolved, and the problem of variables left unresolved; the resolved name.
std::string Checker::fileLine(const FileUse& f, std::string_view use) {
  const std::string res = resolved(f.name);
  line("file", f.keyWord + ": " + inQuotes(f.name) + (res != f.name ? " = " + inQuotes(res) : "") +
                   ", " + std::string(use));
  if (const auto refs = unresolved(res); !refs.empty()) {
    problem(f.keyWord + ": " + joined(refs) +
            " not defined under ENVIRONMENT; a run warns \"Variable ... not resolved\"");
  }
  return res;
}

// Each file as a run would open it: inputs that exist and can be read,
// outputs whose folder exists and can be written, and no output on a file
// that the run reads or that another output names.
void Checker::files() {
  for (const FileUse& f : inputs_) {
    const std::string res = fileLine(f, "read");
    struct stat st {};
    if (::stat(res.c_str(), &st) != 0) {
      problem(f.keyWord + ": " + inQuotes(res) + ": " + std::strerror(errno) +
              (f.keyWord == "CLKINP" ? "; a run that removes a satellite ends there"
                                     : "; a run ends with \"OPEN FAILED\""));
    } else if (S_ISDIR(st.st_mode)) {
      problem(f.keyWord + ": " + inQuotes(res) + " is a folder");
    } else if (::access(res.c_str(), R_OK) != 0) {
      problem(f.keyWord + ": " + inQuotes(res) + " cannot be read: " + std::strerror(errno));
    }
  }

  // What the run reads, which no output may name.
  std::vector<FileUse> read{{"the options file", inpFil_}};
  read.insert(read.end(), inputs_.begin(), inputs_.end());
  for (std::size_t i = 0; i < outputs_.size(); ++i) {
    const FileUse& f = outputs_[i];
    const std::string res = fileLine(f, "written");
    fs::path folder = fs::path(res).parent_path();
    if (folder.empty()) folder = ".";
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      problem(f.keyWord + ": the folder " + inQuotes(folder.string()) + " does not exist");
    } else if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      problem(f.keyWord + ": the folder " + inQuotes(folder.string()) +
              " cannot be written: " + std::strerror(errno));
    } else if (::stat(res.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      problem(f.keyWord + ": " + inQuotes(res) + " is a folder");
    }

    for (const FileUse& in : read) {
      if (files::sameFile(f.name, in.name)) {
        problem(f.keyWord + ": names the file that " + in.keyWord +
                " reads; a run refuses to start (OUTPUT FILE WOULD OVERWRITE AN INPUT FILE)");
        break;
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (files::sameFile(f.name, outputs_[j].name)) {
        problem(f.keyWord + ": names the file of " + outputs_[j].keyWord +
                "; a run refuses to start (TWO OUTPUT FILES WOULD BE THE SAME FILE)");
      }
    }
  }
}

void Checker::limitsAndRules() {
  if (rmsOpt_) {
    const std::string rms = first("RMSMAX");
    double lim = 0.0;
    if (!rms.empty() && textrec::listRead(rms, lim) == textrec::RecStatus::ok && lim > 0.0) {
      line("limit", "RMSMAX " + rms + ": a station whose RMS of unit weight is above " + rms +
                        " m is rejected");
    } else {
      line("limit", "RMSMAX blank or not above 0: no RMS limit");
    }
    const std::string lin = first("LINOUT");
    int n = 0;
    if (!lin.empty() && textrec::listRead(lin, n) == textrec::RecStatus::ok && n != 0) {
      line("limit", "LINOUT " + lin +
                        ": a station with 50 % or more bad observations and at least " + lin +
                        " counted \"OUT\" lines is rejected");
    } else {
      line("limit", "LINOUT blank or 0: no limit on \"OUT\" lines");
    }
  }
  for (const std::string& rule : builtInRules()) line("rule", rule);
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t k = ::write(fd, text.data(), text.size());
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(k));
  }
  return true;
}

}  // namespace

std::string CHKOPT(std::string_view inpFil, int& problems) {
  return Checker(inpFil).run(problems);
}

std::optional<int> answerCheckRequest() {
  const auto& args = runprot::commandArgs();
  if (args.empty() || args[0] != "--check") return std::nullopt;
  std::string name;
  for (std::size_t k = 1; k < args.size(); ++k) {
    const std::string_view a = textrec::stripped(args[k]);
    if (a.empty()) continue;
    if (!name.empty()) name += ' ';
    name += a;
  }
  if (name.empty()) {
    (void)writeAll(2, "usage: ptscan --check OPTIONS_FILE (see ptscan --help)\n");
    return 1;
  }
  // Said here in one line, before the reading would end the process with
  // the report of a failed open.
  const int fd = ::open(name.c_str(), O_RDONLY);
  if (fd < 0) {
    const std::string text = "problem: options file " + inQuotes(name) + ": " +
                             std::strerror(errno) + " (looked for in " + currentFolder() + ")\n";
    (void)writeAll(1, text);
    return 1;
  }
  ::close(fd);
  // Errors of the options file itself end the process with their message,
  // as in a run, and exit status 1.
  inpkey::inpKey = inpkey::t_inpkey{};
  inpkey::READINPF(name, inpkey::inpKey);
  int problems = 0;
  const std::string text = CHKOPT(name, problems);
  if (!writeAll(1, text)) return 1;
  return problems == 0 ? 0 : 1;
}

}  // namespace scanner
