// Writes a campaign of PTSOLV output files for benchmarking: the output
// files, a broadcast clock file and the options file PTSCAN.INP that lists
// them. The same preset and seed give the same bytes on every machine (the
// random numbers come from mt19937_64, whose sequence is fixed, and are
// mapped to ranges by plain arithmetic).
//
//   gen_corpus PRESET DIR [SEED]
//
// Presets:
//   small    10 files of about 1000 lines (8 static stations, 2 kinematic
//            files of 2 stations)
//   network  1000 files of about 5000 lines: 800 static stations with a
//            residual listing and an outlier table, 200 kinematic files of 2
//            stations with their epoch lines
//   worst    1000 files of about 2000 lines with 3 stations each, 3000
//            stations in all (the size of the station table); every station
//            has 100 counted "OUT" lines in its file's outlier table, and the
//            kinematic ones are named again by station lines after their
//            epochs; half of the files are static, half kinematic
//   kinematic 1000 kinematic files of about 4900 lines, one station each:
//            about 4.4 million epoch lines and an outlier table of 400 lines
//            per file, most of them long enough to be copied
//   dense    30 static files of 100 stations each, 3000 stations in all;
//            every station has 100 counted "OUT" lines, so that the copied
//            table lines make most of the program output and the event
//            register fills up
//   events   dense in the shape in which each satellite has one long outlier
//            interval per station: the 100 counted "OUT" lines of a station
//            name 100 different satellites of four systems (GPS 1-32,
//            GLONASS 101-124, Galileo 201-236, BeiDou 301-337), so that every
//            counted line starts a new event; the register fills with the
//            first 95 satellites and turns the others away
//   echo     dense without the two lists: all that is left is scanning and
//            copying the 300 000 counted table lines into the program output,
//            so no sync of a list hides the program's own cost in the floor
//   mid      60 files of about 1.5 MiB (between the sizes read whole in the
//            background and those read ahead block by block): every second
//            file kinematic with 2 stations, the others 20 static stations
//            with a few counted lines each
//
// DIR/CORPUS.ID holds the preset, the seed and the generator's version, so
// that a script can tell whether a corpus is already there.
#include <algorithm>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kVersion = 1;

struct Preset {
  const char* name;
  int files;
  int kinematicEvery;  // files 1, 1 + n, 1 + 2n, ... are kinematic (0: none); the last
                       // file is static, so that a full table is not overrun by the
                       // entry that each epoch line adds before it merges
  int stationsPerFile;
  int kinStationsPerFile;   // stations of a kinematic file
  int linesPerFile;         // aimed at, roughly
  int countedPerSta;        // "OUT" lines with a count above 50, per station; -1: a few at random
  int otherTablePerSta;     // further table lines per station (short outliers, gaps)
  int longOtherShare;       // per cent of those further lines with a count above 50 (-1: at random)
  bool satPerLine = false;  // each counted line of a station names a satellite of its own
  bool lists = true;        // FILBAD and FIL_OK asked for
};

constexpr Preset kPresets[] = {
    {"small", 10, 5, 1, 2, 1000, -1, 40, -1},
    {"network", 1000, 5, 1, 2, 5000, -1, 120, -1},
    {"worst", 1000, 2, 3, 3, 2000, 100, 30, -1},
    {"kinematic", 1000, 1, 1, 1, 4900, 150, 250, 40},
    {"dense", 30, 0, 100, 100, 24500, 100, 10, -1},
    {"events", 30, 0, 100, 100, 24500, 100, 10, -1, true},
    {"echo", 30, 0, 100, 100, 24500, 100, 10, -1, false, false},
    {"mid", 60, 2, 20, 2, 19000, -1, 60, -1},
};

class Rng {
 public:
  explicit Rng(std::uint64_t seed) : g_(seed) {}
  // 0 .. n-1
  int below(int n) { return static_cast<int>(g_() % static_cast<std::uint64_t>(n)); }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }
  double real(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(g_() >> 11) * (1.0 / 9007199254740992.0);
  }

 private:
  std::mt19937_64 g_;
};

class Out {
 public:
  explicit Out(const std::filesystem::path& p) : f_(std::fopen(p.c_str(), "wb")) {
    if (!f_) {
      std::fprintf(stderr, "gen_corpus: cannot write %s\n", p.c_str());
      std::exit(1);
    }
    std::setvbuf(f_, nullptr, _IOFBF, 1 << 16);
  }
  ~Out() {
    if (std::fclose(f_) != 0) {
      std::perror("gen_corpus");
      std::exit(1);
    }
  }
  Out(const Out&) = delete;
  Out& operator=(const Out&) = delete;

  __attribute__((format(printf, 2, 3))) void line(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(f_, fmt, ap);
    va_end(ap);
    std::fputc('\n', f_);
    ++lines_;
  }
  int lines() const { return lines_; }

 private:
  std::FILE* f_;
  int lines_ = 0;
};

// Station names: a letter and three digits as the four-character ID, then a
// marker number, as PTSOLV writes them (16 columns in all).
std::string stationName(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%03d %05dM%03d", 'A' + (i / 1000) % 26, i % 1000,
                10000 + i % 90000, 1 + i % 9);
  return buf;
}

std::string stationFile(int i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%c%03d3430.CZH", 'A' + (i / 1000) % 26, i % 1000);
  return buf;
}

// "YY MM DD HH MM SS" of second s of day 343 of 2013.
std::string epochText(int s) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "13 12 09 %02d %02d %02d", s / 3600, s / 60 % 60, s % 60);
  return buf;
}

void header(Out& o, bool kinematic) {
  o.line(" ==============================================================================");
  o.line(" PTSOLV: CODE-BASED SINGLE POINT POSITIONING");
  o.line(" ==============================================================================");
  o.line("%s", "");
  o.line(" %s SOLUTION, DAY 343 2013", kinematic ? "KINEMATIC" : "STATIC");
  o.line("%s", "");
}

void messages(Out& o, Rng& r, bool kinematic) {
  if (kinematic) o.line(" ### PG PTSOLV: KINEMATIC MODE, 30 S SAMPLING");
  if (r.chance(40))
    o.line(" ### PG PTSOLV: NO SATELLITE ANTENNA OFFSETS FOR SATELLITE %3d", r.range(1, 32));
  if (r.chance(20))
    o.line(" *** PG PTSOLV: FREQUENCY NOT DEFINED FOR SATELLITE %3d", r.range(101, 124));
  if (r.chance(20)) o.line(" SR GETORB: ORBIT INTERVAL SHORTER THAN REQUESTED");
  if (r.chance(10)) o.line(" ### SR RDOBSH: RECEIVER TYPE UNKNOWN, DEFAULT ASSUMED");
  o.line("%s", "");
}

// The residuals of the epoch solutions: lines that the scan passes over.
void residuals(Out& o, Rng& r, int n) {
  o.line(" RESIDUALS OF THE CODE OBSERVATIONS (M)");
  o.line("%s", "");
  o.line(" EPO     TIME      SAT  FRQ    RESIDUAL   ELEV    AZI  FLAG");
  o.line(" ------------------------------------------------------------------------------");
  int epo = 1;
  int sat = 1;
  for (int k = 0; k < n; ++k) {
    const int s = (epo - 1) * 30;
    o.line(" %5d  %02d:%02d:%02d  %3d  L3  %10.4f  %5.1f  %5.1f  %s", epo, s / 3600 % 24,
           s / 60 % 60, s % 60, sat, r.real(-4.0, 4.0), r.real(5.0, 89.9), r.real(0.0, 359.9),
           r.chance(3) ? "O" : " ");
    sat += r.range(1, 5);
    if (sat > 32) {
      sat = r.range(1, 3);
      ++epo;
    }
  }
  o.line("%s", "");
}

void staticStation(Out& o, Rng& r, int sta) {
  o.line(" STATION:  %-16s        %-32s", stationName(sta).c_str(), stationFile(sta).c_str());
  o.line(" ------------------------------------------------------------------------------");
  if (r.chance(3)) {
    o.line(" *** NO RESULTS AVAILABLE ***");
    o.line(" *** SR PTSLV1: TOO FEW OBSERVATIONS FOR STATION %s",
           stationName(sta).substr(0, 4).c_str());
    o.line("%s", "");
    return;
  }
  o.line(" NUMBER OF OBSERVATIONS     :  %9d", r.range(8000, 24000));
  o.line(" BAD OBSERVATIONS    :%13.2f %%", r.chance(10) ? r.real(20.0, 70.0) : r.real(0.5, 12.0));
  o.line(" RMS OF UNIT WEIGHT  :%13.2f M", r.chance(10) ? r.real(2.0, 9.0) : r.real(0.4, 1.9));
  o.line("%s", "");
}

// Epoch lines of one kinematic station, then its statistics.
void kinematicStation(Out& o, Rng& r, int sta, int nEpo) {
  const std::string name = stationName(sta);
  const int step = std::max(1, 2880 / std::max(1, nEpo));
  int epo = r.range(1, step);
  for (int k = 0; k < nEpo; ++k, epo += step) {
    const int s = (epo - 1) * 30;
    const int obs = r.range(5, 12);
    const int bad = r.chance(80) ? 0 : r.range(1, obs / 2);
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", s / 3600 % 24, s / 60 % 60, s % 60);
    if (r.chance(3)) {
      o.line("%6d  %s    %-16s%2d/%2d", epo, time, name.c_str(), bad, obs);
    } else {
      o.line("%6d  %s    %-16s%2d/%2d %10.2f  %10.2f  +-  %5.2f", epo, time, name.c_str(), bad, obs,
             4211123.45 + r.real(-5.0, 5.0), 1234567.89 + r.real(-5.0, 5.0), r.real(0.3, 3.0));
    }
  }
  o.line(" RMS OF EPOCH SOLUTIONS (M)          MIN:%9.2f", r.real(0.2, 0.6));
  if (r.chance(5)) {
    o.line("                                     MAX:*********");
  } else {
    o.line("                                     MAX:%9.2f", r.real(1.0, 9.0));
  }
  o.line("                                    MEAN:%9.2f", r.real(0.6, 1.8));
  o.line(" NUMBER OF EPOCHS WITH TOO LESS OBS.      :%7d", r.range(0, 20));
  o.line(" NUMBER OF SINGULAR KINEMATIC EPOCHS      :%7d", r.range(0, 5));
  o.line("%s", "");
}

struct TableLine {
  int sta;
  const char* type;
  int sat;
  int from;  // seconds of the day
  int to;
  int count;
};

// Satellites with long outliers cluster on a few satellites, as a clock
// problem of one satellite shows at many stations.
int longOutlierSat(Rng& r) {
  static constexpr int trouble[] = {5, 12, 23};
  if (r.chance(70)) return trouble[r.below(3)];
  return r.range(1, 32);
}

void table(Out& o, Rng& r, const Preset& p, const std::vector<TableLine>& lines) {
  o.line(" OUTLIERS:");
  o.line("%s", "");
  o.line(" NUMB FIL STATION NAME      TYP  SAT  FROM               TO                  #EPO");
  o.line(" ---- --- ----------------  ---  ---  -----------------  -----------------  -----");
  int numb = 0;
  for (const TableLine& t : lines) {
    // Now and then a satellite shows with its repositioned number (50 up).
    const int sat = t.sat <= 32 && !p.satPerLine && r.chance(5) ? t.sat + 50 : t.sat;
    o.line("%5d%4d  %-16s  %-3s%4d  %s  %s%6d", ++numb, 1, stationName(t.sta).c_str(), t.type, sat,
           epochText(t.from).c_str(), epochText(t.to).c_str(), t.count);
  }
}

// The satellites of four systems as PTSOLV numbers them, none above 50 within
// its hundred, so that no two stand for the same satellite.
std::vector<int> allSystemsSats() {
  std::vector<int> sats;
  for (int s = 1; s <= 32; ++s) sats.push_back(s);
  for (int s = 101; s <= 124; ++s) sats.push_back(s);
  for (int s = 201; s <= 236; ++s) sats.push_back(s);
  for (int s = 301; s <= 337; ++s) sats.push_back(s);
  return sats;
}

// n different satellites of all systems, drawn at random.
std::vector<int> distinctSats(Rng& r, int n) {
  std::vector<int> pool = allSystemsSats();
  n = std::min(n, static_cast<int>(pool.size()));
  for (int k = 0; k < n; ++k)
    std::swap(pool[k], pool[k + r.below(static_cast<int>(pool.size()) - k)]);
  pool.resize(n);
  return pool;
}

// The outlier table of the stations of one file, station after station and
// within a station by satellite, as PTSOLV sorts it.
std::vector<TableLine> tableLines(Rng& r, const Preset& p, const std::vector<int>& stas) {
  std::vector<TableLine> all;
  for (int sta : stas) {
    std::vector<TableLine> mine;
    const int counted = p.countedPerSta >= 0 ? p.countedPerSta : (r.chance(50) ? r.range(0, 6) : 0);
    const std::vector<int> own = p.satPerLine ? distinctSats(r, counted) : std::vector<int>{};
    for (int k = 0; k < counted; ++k) {
      const int from = r.range(0, 86000 / 30) * 30;
      const int count = r.range(51, 240);
      const int sat = p.satPerLine ? own[static_cast<std::size_t>(k)] : longOutlierSat(r);
      mine.push_back({sta, "OUT", sat, from, std::min(86370, from + count * 30), count});
    }
    for (int k = 0; k < p.otherTablePerSta; ++k) {
      const int from = r.range(0, 86000 / 30) * 30;
      const bool gap = r.chance(30);
      int count = gap ? r.range(1, 240) : r.range(1, 50);
      if (p.longOtherShare >= 0)
        count = r.chance(p.longOtherShare) ? r.range(51, 240) : r.range(1, 50);
      mine.push_back({sta, gap ? "GAP" : "OUT", r.range(1, 32), from,
                      std::min(86370, from + count * 30), count});
    }
    std::stable_sort(mine.begin(), mine.end(), [](const TableLine& a, const TableLine& b) {
      return a.sat != b.sat ? a.sat < b.sat : a.from < b.from;
    });
    all.insert(all.end(), mine.begin(), mine.end());
  }
  return all;
}

void ptsolvFile(const std::filesystem::path& path, Rng& r, const Preset& p, bool kinematic,
                const std::vector<int>& stas) {
  Out o(path);
  header(o, kinematic);
  messages(o, r, kinematic);
  const std::vector<TableLine> tab = tableLines(r, p, stas);
  const int n = static_cast<int>(stas.size());
  // What is left of the file's lines after the fixed parts and the table.
  const int fixedLines = 20 + 10 * n + static_cast<int>(tab.size());
  const int bulk = std::max(10, p.linesPerFile - fixedLines) / n;
  if (kinematic) {
    o.line(" EPOCH     TIME       STATION         BAD/OBS          X (M)        Y (M)       RMS");
    o.line(" ------------------------------------------------------------------------------");
    for (int sta : stas) kinematicStation(o, r, sta, bulk);
    for (int sta : stas) {
      o.line(" STATION:  %-16s        %-32s", stationName(sta).c_str(), stationFile(sta).c_str());
    }
    o.line("%s", "");
  } else {
    for (int sta : stas) {
      staticStation(o, r, sta);
      residuals(o, r, bulk);
    }
  }
  table(o, r, p, tab);
}

void clockFile(const std::filesystem::path& path, Rng& r) {
  Out o(path);
  o.line("BROADCAST SATELLITE CLOCKS, DAY 343 2013                         09-DEC-13 16:05");
  o.line("--------------------------------------------------------------------------------");
  o.line("SAT  EPOCH              A0 (S)            A1 (S/S)          A2 (S/S**2)");
  o.line("%s", "");
  o.line("--------------------------------------------------------------------------------");
  for (int sat = 1; sat <= 32; ++sat) {
    for (int h = 0; h < 24; h += 2) {
      o.line("%3d  %s %16.9E  %11.4E        %10.4E", sat, epochText(h * 3600).c_str(),
             r.real(-5e-4, 5e-4), r.real(-5e-12, 5e-12), 0.0);
    }
  }
  o.line("%s", "");
  o.line("END OF CLOCK RECORDS; THIS PART IS NOT READ");
}

void optionsFile(const std::filesystem::path& path, const Preset& p,
                 const std::vector<std::string>& names) {
  Out o(path);
  o.line("! Options of PTSCAN for a generated benchmark campaign");
  o.line("TITLE 1  \"Benchmark campaign, day 343 of 2013\"");
  o.line("CAMPAIGN 1  \"BENCH\"");
  o.line("ENVIRONMENT 1  \"OBS\" \"obs/\"");
  o.line("SYSOUT 1  \"PTSCAN.OUT\"");
  o.line("DESCR_SYSOUT 1  \"Program output\"");
  o.line("SYSODEF 1  \"1\"");
  o.line("ERRMRG 1  \"0\"");
  o.line("SYSERR 1  \"PTSCAN.ERR\"");
  o.line("DESCR_SYSERR 1  \"Error messages\"");
  o.line("RADIO_1 1  \"1\"");
  o.line("OUTPUT 1  \"\"");
  o.line("FILLST %zu", names.size());
  for (const std::string& n : names) o.line("  \"%s\"", n.c_str());
  o.line("FILLST_TXT_COL_1 1  \"PTSOLV output files\"");
  o.line("DESCR_FILLST 1  \"PTSOLV output files\"");
  o.line("RMS_OPT 1  \"1\"");
  o.line("DESCR_RMS_OPT 1  \"Do bad station detection\"");
  o.line("RMSMAX 1  \"2.0\"");
  o.line("LINOUT 1  \"3\"");
  if (p.lists) {
    o.line("FILBAD 1  \"BADSTA.LST\"");
    o.line("FIL_OK 1  \"OKSTA.LST\"");
  }
  o.line("DELPHS 1  \"1\"");
  o.line("DIRCZH 1  \"${OBS}\"");
  o.line("DIRCZO 1  \"${OBS}\"");
  o.line("DIRPZH 1  \"${OBS}\"");
  o.line("DIRPZO 1  \"${OBS}\"");
  o.line("EXTCZH 1  \"CZH\"");
  o.line("EXTCZO 1  \"CZO\"");
  o.line("EXTPZH 1  \"PZH\"");
  o.line("EXTPZO 1  \"PZO\"");
  o.line("CLKINP 1  \"BRDC3430.CLK\"");
  o.line("CLKOUT 1  \"BRDC343A.CLK\"");
}

const Preset* findPreset(const char* name) {
  for (const Preset& p : kPresets) {
    if (std::strcmp(p.name, name) == 0) return &p;
  }
  std::fprintf(stderr, "gen_corpus: unknown preset %s\n", name);
  std::exit(2);
}

std::string corpusId(const Preset& p, std::uint64_t seed) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s %" PRIu64 " %d", p.name, seed, kVersion);
  return buf;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "--id") == 0) {
    // What CORPUS.ID of this preset and seed holds, for a script to compare.
    const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
    std::printf("%s\n", corpusId(*findPreset(argv[2]), seed).c_str());
    return 0;
  }
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr,
                 "usage: gen_corpus small|network|worst|kinematic|dense|events|echo|mid DIR [SEED]\n"
                 "       gen_corpus --id small|network|worst|kinematic|dense|events|echo|mid [SEED]\n");
    return 2;
  }
  const Preset* preset = findPreset(argv[1]);
  const std::uint64_t seed = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 1;
  const std::filesystem::path dir(argv[2]);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "gen_corpus: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }

  Rng r(seed);
  std::vector<std::string> names;
  int sta = 0;
  for (int f = 0; f < preset->files; ++f) {
    char name[32];
    std::snprintf(name, sizeof name, "P%04d343.OUT", f + 1);
    names.emplace_back(name);
    const bool kinematic = preset->kinematicEvery > 0 && f % preset->kinematicEvery == 0;
    std::vector<int> stas;
    const int n = kinematic ? preset->kinStationsPerFile : preset->stationsPerFile;
    for (int k = 0; k < n; ++k) stas.push_back(sta++);
    ptsolvFile(dir / name, r, *preset, kinematic, stas);
  }
  clockFile(dir / "BRDC3430.CLK", r);
  optionsFile(dir / "PTSCAN.INP", *preset, names);

  // Written last: a corpus cut short by an error has none.
  Out id(dir / "CORPUS.ID");
  id.line("%s", corpusId(*preset, seed).c_str());
  return 0;
}
