// One prepared statement of an SQLite history, finalized with its scope.
#pragma once

#include <sqlite3.h>

#include <string>

namespace history {

class Stmt {
 public:
  Stmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &st_, nullptr); }
  Stmt(const Stmt&) = delete;
  Stmt& operator=(const Stmt&) = delete;
  ~Stmt() { sqlite3_finalize(st_); }
  bool ok() const { return rc_ == SQLITE_OK; }
  Stmt& bind(int k, const std::string& s) {
    sqlite3_bind_text(st_, k, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // The text is not copied: it must stay as it is until the statement has
  // run.
  Stmt& bindKept(int k, const std::string& s) {
    sqlite3_bind_text(st_, k, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
    return *this;
  }
  Stmt& bind(int k, int v) {
    sqlite3_bind_int(st_, k, v);
    return *this;
  }
  Stmt& bind(int k, double v) {
    sqlite3_bind_double(st_, k, v);
    return *this;
  }
  Stmt& bindNull(int k) {
    sqlite3_bind_null(st_, k);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error.
  int step() { return sqlite3_step(st_); }
  void reset() {
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  std::string text(int c) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, c))) : "";
  }
  int integer(int c) const { return sqlite3_column_int(st_, c); }
  double real(int c) const { return sqlite3_column_double(st_, c); }
  sqlite3_stmt* handle() const { return st_; }
  bool null(int c) const { return sqlite3_column_type(st_, c) == SQLITE_NULL; }

 private:
  sqlite3_stmt* st_ = nullptr;
  int rc_ = SQLITE_ERROR;
};

}  // namespace history
