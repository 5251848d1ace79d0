// The shared checks of option values and their common report format.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inpkey {

struct CkoptiOpts {
  std::optional<int> emptyVal{};
  std::optional<int> lowLim{};
  std::optional<int> upLim{};
  std::optional<std::string_view> colTit{};
  std::optional<int> linNum{};
  std::optional<std::string_view> entTit{};
  std::optional<int> maxVal{};
  std::optional<int> initVal{};
  std::optional<int> errVal{};
  int* nBad = nullptr;
  int* nGood = nullptr;
  int* intVal = nullptr;
  int* nVal = nullptr;
  std::vector<int>* result = nullptr;  // its size is the number of entries given
};

struct CkoptbOpts {
  std::optional<std::string_view> colTit{};
  std::optional<int> linNum{};
  std::optional<std::string_view> entTit{};
  std::optional<int> initVal{};
  std::optional<int> errVal{};
  int* itemNo = nullptr;
  bool* isSet = nullptr;
};

void CKOPTI(int severity, std::string_view keyWord, const std::vector<std::string>& keyValue,
            std::string_view srName, std::string_view descr, int irc, int& errCnt,
            const CkoptiOpts& opt = {});

void CKOPTB(int severity, const std::vector<std::string>& keyWords, std::string_view srName,
            std::string_view descr, int& errCnt, const CkoptbOpts& opt = {});

void CKOPTN(int severity, std::string_view keyWord, const std::vector<std::string>& keyValue,
            int& nVal, std::string_view srName, std::string_view descr, int& errCnt, int maxVal);

// The description of a keyword from the input file, at most maxLen characters,
// cut to descr's length.
void DESCRP(std::string_view keyWord, int maxLen, std::string& descr);

}  // namespace inpkey
