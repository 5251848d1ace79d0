// The run timer and its reports.
#pragma once

#include <string>
#include <string_view>

namespace runprot {

void CPUSTART(bool start);
void CPUFINAL(int irc);
void CPUPOINT(std::string_view label);
std::string CPUFMT(double days);  // 13 characters

}  // namespace runprot
