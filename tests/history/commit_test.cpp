// The session and the outputs of a run at one commit point: the session is
// committed only when the outputs were, and a history that the run looked
// at is closed again (no connection, no SQLite files left beside it).

#include "history/record.h"
#include "history/store.h"
#include "scanner/campaign_run.h"
#include "scanner/state.h"
#include "textrec/fixtext.h"

namespace {

class HistoryCommit : public campaigntest::CampaignRun {
 protected:
  // The names of the stations of the history's session 3430 of the example.
  std::vector<std::string> recorded() {
    std::string err;
    auto store = history::openSqliteStore(path("HIST.SQLITE"), history::Access::read, err);
    EXPECT_TRUE(store) << err;
    std::vector<history::RankRow> rows;
    EXPECT_TRUE(store && store->ranking(7, rows));
    std::vector<std::string> names;
    for (const auto& r : rows) names.push_back(r.name);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(HistoryCommit, TheSessionIsCommittedOnlyWithTheOutputs) {
  writeFile("PTSCAN.INP", readText("PTSCAN.INP") + "STAHIS 1  \"HIST.SQLITE\"\n");
  ASSERT_EQ(run(), 0) << readText("PTSCAN.ERR");
  const std::vector<std::string> first = recorded();
  ASSERT_EQ(first.size(), 7u);
  EXPECT_FALSE(std::filesystem::exists(path("HIST.SQLITE-wal")));

  // The same session again with a station renamed, at a commit point whose
  // outputs fail and at one whose outputs go well.
  scanner::sta(1).staNam = textrec::fit("ZZZZ", 16);
  recapture();
  int commits = 0;
  EXPECT_FALSE(history::commitTogether([&](const files::CommitOptions&) {
    ++commits;
    return false;
  }));
  EXPECT_EQ(commits, 1);
  // As the run ends: what the history does on the side is waited for.
  history::closeHistory();
  EXPECT_EQ(recorded(), first);
  // The session is written before any output is put in place.
  EXPECT_TRUE(history::commitTogether(
      [](const files::CommitOptions& options) { return options.beforePlacing(); }));
  history::closeHistory();
  const std::vector<std::string> second = recorded();
  EXPECT_EQ(second.back(), "ZZZZ");
  EXPECT_EQ(second.size(), first.size());
}

}  // namespace
