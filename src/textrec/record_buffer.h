// The buffer in which a record is built before it goes to its unit. One
// buffer serves every write, so that writing a line allocates nothing once the
// buffer has grown; a write that starts while another is being built (a report
// from inside the unit table) gets a buffer of its own.
#pragma once

#include <string>

namespace textrec::detail {

class RecordBuffer {
 public:
  RecordBuffer() : rec_(depth() == 0 ? shared() : own_) { ++depth(); }
  ~RecordBuffer() { --depth(); }
  RecordBuffer(const RecordBuffer&) = delete;
  RecordBuffer& operator=(const RecordBuffer&) = delete;

  std::string& get() { return rec_; }

 private:
  static std::string& shared() {
    static std::string buf;
    return buf;
  }
  static int& depth() {
    static int n = 0;
    return n;
  }
  std::string own_;
  std::string& rec_;
};

}  // namespace textrec::detail
