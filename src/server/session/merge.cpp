// MERGE: the UPDATE of the matched rows, the INSERT of the unmatched source
// rows and the DELETE among the rows updated, as one statement: all of it
// or nothing, with each part's triggers, checks and row locks.

#include <optional>
#include <set>

#include "server/engine/sqlite_util.h"
#include "server/session/dml_rows.h"
#include "server/session/change_log.h"
#include "server/session/dml_write.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server {

int64_t ServerSession::runMerge(const sql::Statement& st, std::vector<Param>& params) {
  detachCursors();
  lastInsertRowid_.clear();
  // translated again when a part read another session's in-flight rows
  return rerunWithExclusions([&](bool) -> int64_t {
    const sql::MergeParts& m = *st.merge;
    const bool direct = autoCommit_ && callDepth_ <= 1 && overlays_.empty();
    // the target's checks come first: no part runs when one fails to bind
    sql::Translator first(binderCatalog(), &params, st.bindCount);
    std::optional<sql::DmlPlan> update;
    std::string unstable;
    if (m.update) {
      update = first.translateUpdate(*m.update);
      unstable = first.translateQuery(*m.unstable).sql;
    }
    int64_t tableId = update ? update->table.id : 0;
    if (m.insert) tableId = first.translateInsert(*m.insert).table.id;
    if (m.remove) first.translateDelete(*m.remove);

    return retryLockWaits(tableId, [&]() -> int64_t {
      OverlayUndo undo(*this);
      JournalMark mark(*this);
      StatementWrite write(*this, direct, direct);  // its parts read what the earlier ones wrote
      const bool outermost = write.outermost;
      int64_t n = 0;
      std::set<int64_t> updated;
      const DmlRowIds noteUpdated{nullptr, &updated}, amongUpdated{&updated, nullptr};
      if (update) {
        if (!dml::readRows(db_, unstable, params, st.bindCount).empty())
          throw OraError(30926, "unable to get a stable set of rows in the source tables");
        n += writeDml({.st = *m.update, .plan = *update, .params = params, .direct = direct, .ids = &noteUpdated});
      }
      // the later parts read the target as the earlier ones left it
      if (m.insert) {
        sql::Translator tr(binderCatalog(), &params, st.bindCount);
        n += writeDml({.st = *m.insert, .plan = tr.translateInsert(*m.insert), .params = params, .direct = direct});
      }
      if (m.remove) {
        sql::Translator tr(binderCatalog(), &params, st.bindCount);
        writeDml({.st = *m.remove,
                  .plan = tr.translateDelete(*m.remove),
                  .params = params,
                  .direct = direct,
                  .ids = &amongUpdated});
      }
      if (direct && outermost) mark.journal().apply(db_);
      write.commit();
      mark.done = true;
      if (direct && outermost) mark.journal().clear();
      undo.done = true;
      return n;
    });
  });
}

}  // namespace tarvik::server
