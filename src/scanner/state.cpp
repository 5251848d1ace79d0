#include "scanner/state.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "files/limits.h"
#include "scanner/satevents.h"
#include "textrec/fixtext.h"

namespace scanner {

bool rmsOpt = false;
double rmsLim = 0.0;
int linOut = 0;
std::string filBad(255, ' ');
std::string filOk(255, ' ');
std::array<std::string, 4> extNam;
std::array<std::string, 4> dirNam;
bool delPhs = false;
std::string clkInp(255, ' ');
std::string clkOut(255, ' ');
int noClk = 1;

files::FileTable filLst;
int nFil = 0;

int nSta = 0;
std::vector<int> nStaAfterFile;

int nSat = 0;
std::array<int, MAXSAT + 1> satNum{};
std::array<int, MAXSAT + 1> nStaSat{};
std::array<StaNames, MAXSAT + 1> staSat;
int nRem = 0;
std::array<int, MAXSAT + 1> satRem{};
bool satLimitReported = false;

bool havePrevEvent = false;
std::string prevEventSta(16, ' ');
int prevEventSat = 0;

long long sumBad = 0;
long long sumObs = 0;

namespace {

// Station name -> its entries in ascending order. Entries are only ever
// appended at nSta and dropped from nSta, and a name never changes while its
// entry is in use, so each list stays sorted and the first element with a
// property is the first match of a linear search. Looked up by the name as
// it stands in a line, without a copy.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, std::vector<int>, NameHash, std::equal_to<>> staIndex;

std::vector<double> badTim;

std::size_t badTimPos(int k, int e, int w) {
  return static_cast<std::size_t>(((k - 1) * 2 + (e - 1)) * MAXWIN + (w - 1));
}

}  // namespace

namespace detail {
// A run of a dozen stations should not pay at its start for making 3001
// entries, two names each: the slots are made as the scan reaches them.
std::vector<Station> stations;
Station beyond;

Station& growTo(int i) {
  if (i < 0 || i > MAXSTA) badSlot(i);
  if (stations.capacity() == 0) stations.reserve(MAXSTA + 1);
  while (stations.size() <= static_cast<std::size_t>(i)) stations.emplace_back();
  return stations[static_cast<std::size_t>(i)];
}

void badSlot(int i) {
  throw std::out_of_range("station table: no slot " + std::to_string(i));
}
}  // namespace detail

void indexStation() {
  staIndex[sta(nSta).staNam].push_back(nSta);
}

namespace {

// The index key of a name: its first 16 characters, blank-padded. A name of
// exactly 16 characters, as the table and the lines hold them, is its own
// key and is looked up without a copy.
std::string_view indexKey(std::string_view name, std::string& spare) {
  if (name.size() == 16) return name;
  spare = textrec::fit(name, 16);
  return spare;
}

}  // namespace

int findStation(std::string_view name) {
  std::string spare;
  auto it = staIndex.find(indexKey(name, spare));
  if (it == staIndex.end() || it->second.empty()) return 0;
  return it->second.front();
}

int findKinematicStation(std::string_view name) {
  std::string spare;
  auto it = staIndex.find(indexKey(name, spare));
  if (it == staIndex.end()) return 0;
  for (int i : it->second) {
    if (sta(i).rmsMin != 0.0) return i;
  }
  return 0;
}

namespace {

// The name cut or padded to 16 characters, the key of the index.
std::array<char, 16> nameKey(std::string_view name) {
  std::array<char, 16> key;
  // A name of the table's 16 characters, as nearly every one is: copied whole.
  if (name.size() == key.size()) {
    std::memcpy(key.data(), name.data(), key.size());
    return key;
  }
  key.fill(' ');
  name.substr(0, key.size()).copy(key.data(), key.size());
  return key;
}

std::size_t keyHash(const std::array<char, 16>& key) {
  std::uint64_t a = 0;
  std::uint64_t b = 0;
  std::memcpy(&a, key.data(), 8);
  std::memcpy(&b, key.data() + 8, 8);
  std::uint64_t h = a * 0x9E3779B97F4A7C15ULL ^ (b + 0x632BE59BD9B4E019ULL) * 0xC2B2AE3D27D4EB4FULL;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// The distinct station names of the event register, numbered from 0 in the
// order they first come; never emptied, so that a number stays valid for
// every list that holds it.
class NamePool {
 public:
  static constexpr std::uint32_t none = 0xFFFFFFFFu;

  std::uint32_t find(const std::array<char, 16>& key) const {
    if (slots_.empty()) return none;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t h = keyHash(key) & mask;; h = (h + 1) & mask) {
      const std::uint32_t slot = slots_[h];
      if (slot == 0) return none;
      if (std::memcmp(text_.data() + (slot - 1u) * nameLen, key.data(), nameLen) == 0) {
        return slot - 1u;
      }
    }
  }

  std::uint32_t intern(const std::array<char, 16>& key) {
    // An outlier table lists a station's satellites one after the other.
    if (lastId_ != none && std::memcmp(key.data(), lastKey_.data(), nameLen) == 0) return lastId_;
    const std::uint32_t id = internNew(key);
    lastKey_ = key;
    lastId_ = id;
    return id;
  }

  std::string_view name(std::uint32_t id) const {
    return std::string_view(text_).substr(std::size_t{id} * nameLen, nameLen);
  }

 private:
  static constexpr std::size_t nameLen = 16;
  std::size_t size() const { return text_.size() / nameLen; }

  std::uint32_t internNew(const std::array<char, 16>& key) {
    const std::uint32_t known = find(key);
    if (known != none) return known;
    const auto id = static_cast<std::uint32_t>(size());
    text_.append(key.data(), key.size());
    // Kept at most half full, so that a miss ends after a few probes.
    if (size() * 2 > slots_.size()) {
      slots_.assign(std::max<std::size_t>(1024, slots_.size() * 2), 0);
      for (std::size_t i = 0; i < size(); ++i) index(i);
    } else {
      index(id);
    }
    return id;
  }

  void index(std::size_t i) {
    std::array<char, 16> key;
    std::memcpy(key.data(), text_.data() + i * nameLen, nameLen);
    const std::size_t mask = slots_.size() - 1;
    std::size_t h = keyHash(key) & mask;
    while (slots_[h] != 0) h = (h + 1) & mask;
    slots_[h] = static_cast<std::uint32_t>(i + 1);
  }

  std::string text_;                  // the names, one after the other
  std::vector<std::uint32_t> slots_;  // open addressing: number + 1, 0 empty
  std::array<char, 16> lastKey_{};    // the name interned last, and its number
  std::uint32_t lastId_ = none;
};

NamePool& namePool() {
  static NamePool pool;
  return pool;
}

}  // namespace

std::size_t StaNames::blockOf(std::size_t i) {
  return static_cast<std::size_t>(std::bit_width(i / firstBlock + 1)) - 1;
}

std::string_view StaNames::operator[](std::size_t i) const {
  if (i >= size_) throw std::out_of_range("station list: no name " + std::to_string(i));
  const std::size_t b = blockOf(i);
  return namePool().name(blocks_[b][i - heldBy(b)]);
}

bool StaNames::contains(std::string_view name) const {
  const std::uint32_t id = namePool().find(nameKey(name));
  if (id == NamePool::none || id / 64 >= member_.size()) return false;
  return (member_[id / 64] >> (id % 64) & 1u) != 0;
}

bool StaNames::add(std::string_view name) {
  const std::uint32_t id = namePool().intern(nameKey(name));
  if (id / 64 >= member_.size()) member_.resize(id / 64 + 1, 0);
  std::uint64_t& word = member_[id / 64];
  const std::uint64_t bit = std::uint64_t{1} << (id % 64);
  if ((word & bit) != 0) return false;
  word |= bit;
  if (size_ == heldBy(blocks_.size())) {
    blocks_.push_back(
        std::make_unique_for_overwrite<std::uint32_t[]>(firstBlock << blocks_.size()));
  }
  const std::size_t b = blockOf(size_);
  blocks_[b][size_ - heldBy(b)] = id;
  ++size_;
  return true;
}

void StaNames::clear() {
  size_ = 0;
  member_.clear();
}

double& BADTIM(int k, int e, int w) {
  return badTim.at(badTimPos(k, e, w));
}

double* badTimRow(int k, int e) {
  double* first = &badTim.at(badTimPos(k, e, 1));
  (void)badTim.at(badTimPos(k, e, MAXWIN));  // the whole row lies in the table
  return first;
}

void allocBadTim() {
  int status = 0;
  if (badTim.empty()) {
    try {
      badTim.resize(static_cast<std::size_t>(MAXSAT) * 2 * MAXWIN);
    } catch (const std::bad_alloc&) {
      status = 1;
    }
  }
  files::ALCERR(status, "BADTIM", {MAXSAT, 2, MAXWIN}, "PTSCAN");
  badTim.assign(badTim.size(), unsetVal);
}

void resetOptions() {
  rmsOpt = false;
  rmsLim = 0.0;
  linOut = 0;
  filBad.assign(255, ' ');
  filOk.assign(255, ' ');
  for (auto& e : extNam) e.assign(3, ' ');
  for (auto& d : dirNam) d.assign(255, ' ');
  delPhs = false;
  clkInp.assign(255, ' ');
  clkOut.assign(255, ' ');
  noClk = 1;
}

void resetScanState() {
  filLst.resize(1, MAXFIL, 255);
  nFil = 0;

  nSta = 0;
  nStaAfterFile.clear();
  // Copied from one blank entry, so that the names keep their storage: a
  // fresh entry moved into each slot would allocate anew.
  const Station blank;
  for (auto& s : detail::stations) s = blank;
  staIndex.clear();

  nSat = 0;
  satNum.fill(0);
  nStaSat.fill(0);
  for (auto& list : staSat) list.clear();
  nRem = 0;
  satRem.fill(0);
  satLimitReported = false;
  forgetSatLookups();
  if (!badTim.empty()) badTim.assign(badTim.size(), unsetVal);

  havePrevEvent = false;
  prevEventSta.assign(16, ' ');
  prevEventSat = 0;
  sumBad = 0;
  sumObs = 0;
}

}  // namespace scanner
