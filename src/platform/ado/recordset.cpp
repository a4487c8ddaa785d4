/*
 * Keeps a query's rows in memory as they are fetched on demand from a server cursor, and writes
 * edits back to their base table by ROWID. Opening runs the statement and attaches its cursor to a
 * RecordsetState, which the Recordset and its Field objects share; moves and reads then pull rows
 * through reach() and current(). Edits mark a row as pending, and post() turns it into one INSERT,
 * UPDATE or DELETE, at once under optimistic locking or together in UpdateBatch. Rows held for
 * scrolling are flagged when they go, not erased, so positions and bookmarks keep their meaning.
 */
#include "platform/ado/recordset.h"

#include "platform/ado/command.h"
#include "platform/ado/state.h"
#include "platform/win/varianttext.h"

namespace tarvik::ado {

namespace detail {

// Takes ownership of a freshly run cursor and resets position, rows and edit state for it.
// Statements without columns just leave their affected count and a closed recordset; queries
// report -1 as the count.
void RecordsetState::attach(std::unique_ptr<server::Cursor> c) {
  cursor = std::move(c);
  rows.clear();
  pos = 0;
  forwardPosition = 0;
  exhausted = false;
  editMode = adEditNone;
  columns = cursor->columns();
  source = cursor->source();
  recordsAffected = columns.empty() ? static_cast<long>(cursor->rowsAffected()) : -1;
  fields.fields_.clear();
  for (size_t i = 0; i < columns.size(); ++i) {
    Field f;
    // Each field points straight at this state, so the state must keep its address. Recordset
    // moves the owning pointer, not the state, which keeps these links valid.
    f.rs_ = this;
    f.index_ = static_cast<int>(i);
    fields.fields_.push_back(f);
  }
  // A dynamic cursor is treated as a keyset one from here on.
  if (cursorType == adOpenDynamic) cursorType = adOpenKeyset;
  if (columns.empty()) {
    // DML, DDL and blocks: no rows, the recordset stays closed.
    cursor->close();
    cursor.reset();
    open = false;
    exhausted = true;
    return;
  }
  open = true;
  // Fetching the first row now makes an error in it surface from the open call instead of a later
  // read.
  reach(0);
}

// Appends the cursor's next row to rows and returns false at the end. The exhausted flag is set
// before an error is reported, so a cursor that failed is not read again.
bool RecordsetState::fetchOne() {
  if (exhausted || !cursor) return false;
  RowData r;
  bool got = false;
  try {
    got = cursor->fetch(r.values);
  } catch (const server::OraError& e) {
    exhausted = true;
    conn->fail(serverError(e));
  } catch (const AdoError& e) {
    exhausted = true;
    conn->fail(e.error());
  }
  if (!got) {
    exhausted = true;
    return false;
  }
  // The ROWID is kept just for rows with an updatable source, since post() needs it to find the
  // row again.
  if (source) r.rowid.set(cursor->rowid());
  rows.push_back(std::move(r));
  return true;
}

void RecordsetState::fetchAll() {
  while (fetchOne()) {
  }
}

// Loads rows until index i is present and tells whether it exists. With one row loaded, reach(2)
// fetches up to two more; a negative index is refused without fetching.
bool RecordsetState::reach(long i) {
  if (i < 0) return false;
  while (static_cast<long>(rows.size()) <= i && fetchOne()) {
  }
  return i < static_cast<long>(rows.size());
}

// The single gate to the current row: it fetches the row if needed and throws when the recordset
// is closed, the position is outside the rows or the row is gone. The reference points into rows
// and ends when they are cleared, as a forward-only MoveNext does.
RowData& RecordsetState::current() {
  if (!open) throw AdoError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  if (pos < 0 || !reach(pos) || rows[static_cast<size_t>(pos)].gone)
    throw AdoError(adErrNoCurrentRecord,
                   QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."));
  return rows[static_cast<size_t>(pos)];
}

// Throws directly, without going through the connection as server errors do.
void RecordsetState::fail(long number, const QString& text) const { throw AdoError(number, text); }

void RecordsetState::requireUpdatable() const {
  if (!open) fail(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  if (!updatable())
    fail(adErrFeatureNotAvailable,
         QStringLiteral("Current Recordset does not support updating. This may be a limitation of the provider, or of the selected locktype."));
}

namespace {

// Tells which columns can take part in the WHERE check for concurrent changes. Oracle does not
// allow = on LONG and LOB columns. A column left out here is not checked, so another session's
// change to it alone goes unnoticed.
bool comparable(const server::ColumnDesc& c) {
  using T = server::OraType;
  switch (c.type) {
    case T::Long: case T::LongRaw: case T::Clob: case T::NClob: case T::Blob: case T::BFile:
    case T::BinaryFloat: case T::BinaryDouble: case T::Object: case T::Collection: case T::RefCursor:
      return false;
    default:
      return true;
  }
}

// Decides how a failed row is marked: these codes give adRecIntegrityViolation, other server
// errors adRecInvalid.
bool integrityCode(int code) {
  return code == 1 || code == 1400 || code == 1407 || code == 2290 || code == 2291 || code == 2292;
}

}  // namespace

// The statement that writes one pending row back by ROWID, its values bound.
// A changed or deleted row must still hold the values it was read with
// (every comparable column), so its WHERE names them all. Empty when an
// existing row has nothing changed.
std::string RecordsetState::postText(const RowData& row, std::vector<server::Param>& binds) const {
  const auto& src = *source;
  const std::string table = quoteIdent(src.owner) + "." + quoteIdent(src.table);
  // Adds a value to binds and returns its marker. The number comes from the list's length, so the
  // first value is :P1, the next :P2, and text and values stay in step as long as markers are made
  // in the order they are written.
  auto bind = [&](const server::Value& v) {
    server::Param p;
    p.name = "P" + std::to_string(binds.size() + 1);
    p.value = v;
    binds.push_back(std::move(p));
    return ":" + binds.back().name;
  };
  auto baseOf = [&](size_t c) -> const std::string& {
    // The empty name must be static because a reference to it is returned. It stands for a column
    // with no base column behind it, which can be neither written nor checked.
    static const std::string none;
    return c < src.baseColumns.size() ? src.baseColumns[c] : none;
  };
  auto checks = [&]() {
    std::string w = " WHERE ROWID = " + bind(server::Value::text(row.rowid.str()));
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string& base = baseOf(c);
      if (base.empty() || !comparable(columns[c])) continue;
      const server::Value& read = row.asRead()[c];
      // In SQL a comparison with NULL is not true, so a value read as null needs IS NULL or the
      // row would not be found.
      if (read.isNull()) w += " AND " + quoteIdent(base) + " IS NULL";
      else w += " AND " + quoteIdent(base) + " = " + bind(read);
    }
    return w;
  };

  if (row.deleted) return "DELETE FROM " + table + checks();
  if (row.isNew) {
    std::string names, values;
    for (size_t c = 0; c < columns.size(); ++c) {
      const std::string& base = baseOf(c);
      if (base.empty() || !row.isChanged(c)) continue;
      names += (names.empty() ? "" : ", ") + quoteIdent(base);
      values += (values.empty() ? "" : ", ") + bind(row.values[c]);
    }
    // A new row with nothing assigned still needs one column in its INSERT, so the first base
    // column is named with an explicit NULL.
    if (names.empty()) {
      for (const std::string& base : src.baseColumns)
        if (!base.empty()) {
          names = quoteIdent(base);
          values = "NULL";
          break;
        }
    }
    return "INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")";
  }
  std::string sets;
  for (size_t c = 0; c < columns.size(); ++c) {
    const std::string& base = baseOf(c);
    if (base.empty() || !row.isChanged(c)) continue;
    sets += (sets.empty() ? "" : ", ") + quoteIdent(base) + " = " + bind(row.values[c]);
  }
  if (sets.empty()) return std::string();
  // The SET list is built first and so takes the lower markers. Changing A from 1 to 2 while B is
  // null gives, apart from the quoting, SET A = :P1 WHERE ROWID = :P2 AND A = :P3 AND B IS NULL,
  // with 2, the ROWID and 1 bound.
  return "UPDATE " + table + " SET " + sets + checks();
}

// Writes one pending row back; a row changed or gone since it was read
// fails as a concurrency violation.
bool RecordsetState::post(RowData& row, Error* err) {
  // A row added and deleted before it was sent is unknown to the server, so dropping it here is
  // all that is needed.
  if (row.deleted && row.isNew) {
    row.gone = true;
    return true;
  }
  std::vector<server::Param> binds;
  const std::string sql = postText(row, binds);
  if (sql.empty()) {
    row.modified = false;
    row.status = adRecUnmodified;
    return true;
  }

  // The kind of pending change is combined with the reason of a failure, for example adRecModified
  // with adRecConcurrencyViolation.
  const long pendingFlag = row.deleted ? adRecDeleted : row.isNew ? adRecNew : adRecModified;
  auto conflict = [&]() {
    *err = Error(adErrConcurrencyViolation,
                 QStringLiteral("Row cannot be located for updating. Some values may have been changed since it was last read."));
    row.status = pendingFlag | adRecConcurrencyViolation;
    return false;
  };
  // Without a ROWID the row cannot be located. This also stops a second edit of an inserted row
  // for which the cursor gave no ROWID.
  if (!row.isNew && row.rowid.empty()) return conflict();
  try {
    std::unique_ptr<server::Cursor> c = conn->session->execute(sql, binds);
    const int64_t n = c->rowsAffected();
    // The server names the new row when it can; without it the row must be
    // read again before it can be changed once more.
    if (row.isNew) row.rowid.set(c->rowid());
    c->close();
    // No row matched the ROWID together with the values read, so it was changed or removed in the
    // meantime. An INSERT has no such check.
    if (!row.isNew && n == 0) return conflict();
  } catch (const server::OraError& e) {
    *err = serverError(e);
    row.status = pendingFlag | (integrityCode(e.code()) ? adRecIntegrityViolation : adRecInvalid);
    return false;
  }
  if (row.deleted) {
    row.gone = true;
  } else {
    row.settle();
  }
  // For a deleted row the gone flag set above now keeps it out of sight, so clearing deleted does
  // not bring it back.
  row.isNew = row.modified = row.deleted = false;
  row.status = adRecUnmodified;
  return true;
}

}  // namespace detail

// ---- Field ----------------------------------------------------------------

QString Field::Name() const { return QString::fromStdString(rs_->columns[static_cast<size_t>(index_)].name); }

// A Field holds no value of its own. Each read goes through current(), so the same Field follows
// the recordset as it moves and throws when there is no current row.
QVariant Field::Value() const { return detail::toVariant(rs_->current().values[static_cast<size_t>(index_)], rs_->jet); }

// Reads the values the row was fetched with, the same ones that postText() compares against,
// whatever has been assigned since.
QVariant Field::OriginalValue() const {
  return detail::toVariant(rs_->current().asRead()[static_cast<size_t>(index_)], rs_->jet);
}

QString Field::Text() const { return win::VariantText(Value()); }

namespace {

// Gives server Number and Float values as the raw text they arrived in, so no digit is lost in a
// conversion to a variant. Other numbers and binary values get the same text as Field::Text(), and
// null gives a null string.
QString exactText(const detail::RecordsetState& rs, size_t field, const server::Value& v) {
  using K = server::Value::Kind;
  switch (v.kind()) {
    case K::Null:
      return QString();
    case K::Number: {
      const server::OraType t = rs.columns[field].type;
      if (!rs.jet && (t == server::OraType::Number || t == server::OraType::Float))
        return QString::fromLatin1(v.raw().data(), static_cast<qsizetype>(v.raw().size()));
      return win::VariantText(detail::toVariant(v, rs.jet));
    }
    case K::Binary:
      return win::VariantText(detail::toVariant(v, rs.jet));
    default:
      return QString::fromStdString(v.raw());
  }
}

}  // namespace

QString Field::ExactText() const {
  const size_t i = static_cast<size_t>(index_);
  return exactText(*rs_, i, rs_->current().values[i]);
}

// Reads a row by its bookmark without moving to it. Bookmarks count from 1, so 3 reads rows[2].
// Rows not loaded yet are not fetched: an unknown bookmark gives an empty string, not an error.
QString Field::ExactTextAt(long bookmark) const {
  const size_t i = static_cast<size_t>(index_);
  if (bookmark < 1 || static_cast<size_t>(bookmark) > rs_->rows.size()) return QString();
  const std::vector<server::Value>& values = rs_->rows[static_cast<size_t>(bookmark - 1)].values;
  return i < values.size() ? exactText(*rs_, i, values[i]) : QString();
}

// Changes the row in memory and marks it pending; nothing is sent until an update or a move posts
// it.
void Field::setValue(const QVariant& v) {
  rs_->requireUpdatable();
  detail::RowData& row = rs_->current();
  if (row.deleted)
    rs_->fail(adErrNoCurrentRecord,
              QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."));
  const auto& src = *rs_->source;
  const size_t i = static_cast<size_t>(index_);
  // Columns without a base column, such as expressions, have nowhere to be written.
  if (i >= src.baseColumns.size() || src.baseColumns[i].empty())
    rs_->fail(adErrFeatureNotAvailable, QStringLiteral("Field '%1' is not updatable.").arg(Name()));
  row.assign(i, detail::fromVariant(v, rs_->columns[i].type));
  // A new row keeps its adRecNew status, since it is still to be sent as an INSERT however often
  // it is edited.
  if (!row.isNew) {
    row.modified = true;
    row.status = adRecModified;
  }
  // Every edit renews the row's place in the batch order. Editing row A, then B, then A again
  // leaves B with 2 and A with 3, so B is sent first.
  row.changeOrder = ++rs_->changeCounter;
  // An edit mode of adEditAdd is left alone, because CancelUpdate relies on it to drop the new
  // row.
  if (rs_->editMode == adEditNone) rs_->editMode = adEditInProgress;
}

DataTypeEnum Field::Type() const { return detail::adoTypeOf(rs_->columns[static_cast<size_t>(index_)], rs_->jet); }

long Field::DefinedSize() const { return detail::definedSizeOf(rs_->columns[static_cast<size_t>(index_)], rs_->jet); }

// Binary values are measured in bytes and other values by the UTF-16 length of their text, so an
// accented letter stored as two UTF-8 bytes counts as one. A null has size 0.
long Field::ActualSize() const {
  const server::Value& v = rs_->current().values[static_cast<size_t>(index_)];
  if (v.isNull()) return 0;
  if (v.kind() == server::Value::Kind::Binary) return static_cast<long>(v.raw().size());
  return static_cast<long>(QString::fromStdString(v.raw()).size());
}

int Field::Precision() const {
  const auto& c = rs_->columns[static_cast<size_t>(index_)];
  // A numeric column declared without a precision reports 38, the largest precision of Oracle's
  // NUMBER.
  if (Type() == adNumeric) return c.precision > 0 ? c.precision : 38;
  return c.precision > 0 ? c.precision : 255;
}

int Field::NumericScale() const {
  const auto& c = rs_->columns[static_cast<size_t>(index_)];
  if (Type() == adNumeric) return c.hasScale ? c.scale : 0;
  return 255;
}

QString Field::TypeName() const { return QString::fromStdString(rs_->columns[static_cast<size_t>(index_)].typeName); }

const server::ColumnDesc& Field::Desc() const { return rs_->columns[static_cast<size_t>(index_)]; }

const server::Value& Field::RawValue() const { return rs_->current().values[static_cast<size_t>(index_)]; }

int FieldCollection::Count() const { return static_cast<int>(fields_.size()); }

Field& FieldCollection::Item(int index) {
  if (index < 0 || index >= Count())
    throw AdoError(adErrItemNotFound,
                   QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
  return fields_[static_cast<size_t>(index)];
}

// Compares names without regard to case and returns the first match, so when two columns share a
// name the later one can be reached by index alone.
Field& FieldCollection::Item(const QString& name) {
  for (Field& f : fields_)
    if (f.Name().compare(name, Qt::CaseInsensitive) == 0) return f;
  throw AdoError(adErrItemNotFound,
                 QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
}

// ---- Recordset ------------------------------------------------------------

Recordset::Recordset() : d_(std::make_unique<detail::RecordsetState>()) {}
Recordset::Recordset(std::unique_ptr<detail::RecordsetState> state) : d_(std::move(state)) {}
Recordset::~Recordset() = default;
// The moved-from recordset gets a fresh state because the methods use d_ without testing it for
// null.
Recordset::Recordset(Recordset&& o) noexcept : d_(std::move(o.d_)) { o.d_ = std::make_unique<detail::RecordsetState>(); }
// Swapping leaves the other recordset with a usable state, namely the one this object had before.
Recordset& Recordset::operator=(Recordset&& o) noexcept {
  std::swap(d_, o.d_);
  return *this;
}

detail::RecordsetState& Recordset::st() const { return *d_; }

CursorTypeEnum Recordset::CursorType() const { return d_->cursorType; }
void Recordset::setCursorType(CursorTypeEnum t) { d_->cursorType = t == adOpenUnspecified ? adOpenForwardOnly : t; }
LockTypeEnum Recordset::LockType() const { return d_->lockType; }
void Recordset::setLockType(LockTypeEnum t) { d_->lockType = t == adLockUnspecified ? adLockReadOnly : t; }
CursorLocationEnum Recordset::CursorLocation() const { return d_->cursorLocation; }
void Recordset::setCursorLocation(CursorLocationEnum l) { d_->cursorLocation = l; }
Connection Recordset::ActiveConnection() const {
  Connection c;
  if (d_->conn) c = Connection(d_->conn);
  return c;
}
void Recordset::setActiveConnection(const Connection& c) { d_->conn = c.state(); }

// Runs the text on the connection and attaches its cursor. Cursor and lock types passed as
// unspecified keep what the setters stored earlier.
void Recordset::Open(const QString& source, const Connection& connection, CursorTypeEnum cursorType,
                     LockTypeEnum lockType, long options) {
  if (d_->open) throw AdoError(adErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
  if (cursorType != adOpenUnspecified) setCursorType(cursorType);
  if (lockType != adLockUnspecified) setLockType(lockType);
  d_->conn = connection.state();
  std::vector<server::Param> none;
  // The unspecified values have to be ruled out before the bit test: ADO defines them as -1, where
  // every bit is set, adAsyncExecute included.
  const bool pump = options != adCmdUnspecified && options != adOptionUnspecified && (options & adAsyncExecute);
  auto cursor = d_->conn->run(source, none, pump);
  d_->jet = d_->conn->kind == detail::ProviderKind::Jet;
  d_->attach(std::move(cursor));
}

// Uses the connection left by setActiveConnection or an earlier Open. Close does not drop it, so a
// closed recordset can be reopened this way.
void Recordset::Open(const QString& source) {
  if (!d_->conn)
    throw AdoError(adErrObjectClosed,
                   QStringLiteral("The connection cannot be used to perform this operation. It is either closed or invalid in this context."));
  Open(source, Connection(d_->conn), adOpenUnspecified, adLockUnspecified);
}

// The command fills this recordset's own state, so the types have to be stored before it runs.
void Recordset::Open(Command& command, CursorTypeEnum cursorType, LockTypeEnum lockType, long options) {
  if (d_->open) throw AdoError(adErrObjectOpen, QStringLiteral("Operation is not allowed when the object is open."));
  if (cursorType != adOpenUnspecified) setCursorType(cursorType);
  if (lockType != adLockUnspecified) setLockType(lockType);
  command.executeInto(*d_, options);
}

// Edits not yet posted are dropped with the rows. The connection, cursor type and lock type stay
// for the next Open.
void Recordset::Close() {
  if (!d_->open) throw AdoError(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  if (d_->cursor) d_->cursor->close();
  d_->cursor.reset();
  d_->rows.clear();
  d_->open = false;
}

ObjectStateEnum Recordset::State() const { return d_->open ? adStateOpen : adStateClosed; }

void Recordset::Cancel() {
  if (d_->conn) Connection(d_->conn).Cancel();
}

// May fetch, since the end is known only after trying to load the row at pos; a server error can
// therefore surface here. A position of -1 is BOF, not EOF.
bool Recordset::Eof() const {
  if (!d_->open) return true;
  if (d_->pos < 0) return false;
  return !d_->reach(d_->pos);
}

bool Recordset::Bof() const {
  if (!d_->open) return true;
  if (d_->pos < 0) return true;
  // An empty recordset is at BOF and EOF at once.
  return d_->pos == 0 && !d_->reach(0);
}

void Recordset::MoveNext() {
  auto& s = st();
  if (!s.open) s.fail(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  if (Eof()) s.fail(adErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."));
  // Leaving an edited row posts it under optimistic locking. This comes before the position
  // changes, so if the update throws the recordset is still on that row.
  if (s.lockType == adLockOptimistic && s.editMode != adEditNone) Update();
  s.editMode = adEditNone;
  // A forward-only recordset holds just the current row: pos stays 0 and forwardPosition counts
  // the moves. On the third row pos is 0 and forwardPosition is 2.
  if (s.forwardOnly()) {
    s.rows.clear();
    ++s.forwardPosition;
    s.reach(0);
    return;
  }
  // Hidden rows are stepped over. When none is left, pos ends one past the last row, which Eof()
  // recognises.
  do {
    ++s.pos;
  } while (s.reach(s.pos) && !s.visible(s.pos));
}

void Recordset::MovePrevious() {
  auto& s = st();
  if (s.forwardOnly()) s.fail(adErrFeatureNotAvailable, QStringLiteral("Rowset does not support fetching backward."));
  if (Bof()) s.fail(adErrNoCurrentRecord, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a current record."));
  if (s.lockType == adLockOptimistic && s.editMode != adEditNone) Update();
  s.editMode = adEditNone;
  // With no visible row before this one, pos ends at -1, which is BOF.
  do {
    --s.pos;
  } while (s.pos >= 0 && !s.visible(s.pos));
}

void Recordset::MoveFirst() {
  auto& s = st();
  if (!s.open) s.fail(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  if (s.forwardOnly()) {
    // The earlier rows have been discarded, so a forward-only recordset accepts this call only
    // while it has not moved yet.
    if (s.forwardPosition == 0) return;
    s.fail(adErrFeatureNotAvailable, QStringLiteral("Rowset position cannot be restarted."));
  }
  if (s.lockType == adLockOptimistic && s.editMode != adEditNone) Update();
  s.editMode = adEditNone;
  s.pos = 0;
  while (s.reach(s.pos) && !s.visible(s.pos)) ++s.pos;
}

void Recordset::MoveLast() {
  auto& s = st();
  if (s.forwardOnly()) s.fail(adErrFeatureNotAvailable, QStringLiteral("Rowset does not support fetching backward."));
  // The last row is known only once everything has been fetched, so this reads the rest of the
  // result.
  s.fetchAll();
  s.editMode = adEditNone;
  s.pos = static_cast<long>(s.rows.size()) - 1;
  while (s.pos >= 0 && !s.visible(s.pos)) --s.pos;
  // When no row is visible the position goes past the end, giving EOF rather than BOF.
  if (s.pos < 0) s.pos = static_cast<long>(s.rows.size());
}

// Counts by loading every remaining row, which can be slow on a large result. A forward-only
// recordset returns -1 instead, and rows that are deleted or gone are left out.
long Recordset::RecordCount() const {
  auto& s = st();
  if (!s.open) s.fail(adErrObjectClosed, QStringLiteral("Operation is not allowed when the object is closed."));
  if (s.forwardOnly()) return -1;
  s.fetchAll();
  long n = 0;
  for (const auto& r : s.rows)
    if (!r.gone && !r.deleted) ++n;
  return n;
}

long Recordset::RecordsAffected() const { return d_->recordsAffected; }

long Recordset::AbsolutePosition() const {
  auto& s = st();
  if (!s.open || Eof() || Bof()) return -1;
  if (s.forwardOnly()) return s.forwardPosition + 1;
  // Counts the live rows up to the current one: at index 2 with row 1 deleted the position is 2,
  // while the bookmark is 3.
  long n = 0;
  for (long i = 0; i <= s.pos; ++i)
    if (!s.rows[static_cast<size_t>(i)].gone && !s.rows[static_cast<size_t>(i)].deleted) ++n;
  return n;
}

FieldCollection& Recordset::Fields() { return d_->fields; }

QVariant Recordset::Bookmark() const {
  auto& s = st();
  if (s.forwardOnly()) s.fail(adErrFeatureNotAvailable, QStringLiteral("Current Recordset does not support bookmarks. This may be a limitation of the provider or of the selected cursortype."));
  // Called just for its check: it throws when there is no current row to mark.
  s.current();
  return QVariant(static_cast<qlonglong>(s.pos + 1));
}

void Recordset::setBookmark(const QVariant& bookmark) {
  auto& s = st();
  if (s.forwardOnly()) s.fail(adErrFeatureNotAvailable, QStringLiteral("Current Recordset does not support bookmarks. This may be a limitation of the provider or of the selected cursortype."));
  bool ok = false;
  // The bookmark is parsed from its text, so the number 3 and the string "3" both work. Validation
  // comes before the pending edit is posted, so a bad bookmark changes nothing.
  const long b = static_cast<long>(bookmark.toString().trimmed().toLongLong(&ok));
  if (!ok || b < 1 || !s.reach(b - 1) || s.rows[static_cast<size_t>(b - 1)].gone)
    s.fail(adErrInvalidArgument, QStringLiteral("Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another."));
  if (s.lockType == adLockOptimistic && s.editMode != adEditNone) Update();
  s.editMode = adEditNone;
  s.pos = b - 1;
}

bool Recordset::Updatable() const { return d_->open && d_->updatable(); }

// Answers for the options listed below according to lock and cursor type; other options get false.
bool Recordset::Supports(long cursorOption) const {
  constexpr long adAddNew = 0x1000400, adDelete = 0x1000800, adUpdate = 0x1008000, adUpdateBatch = 0x10000,
                 adBookmark = 0x2000, adMovePrevious = 0x200;
  if (cursorOption == adAddNew || cursorOption == adDelete || cursorOption == adUpdate) return Updatable();
  if (cursorOption == adUpdateBatch) return Updatable() && d_->lockType == adLockBatchOptimistic;
  if (cursorOption == adBookmark || cursorOption == adMovePrevious) return d_->open && !d_->forwardOnly();
  return false;
}

void Recordset::AddNew() {
  auto& s = st();
  s.requireUpdatable();
  if (s.lockType == adLockOptimistic && s.editMode != adEditNone) Update();
  // The remaining rows must be loaded first. Otherwise rows fetched later would land behind the
  // new one, which is meant to stay last.
  s.fetchAll();
  detail::RowData r;
  r.values.assign(s.columns.size(), server::Value::null());
  r.isNew = true;
  r.status = adRecNew;
  r.changeOrder = ++s.changeCounter;
  s.rows.push_back(std::move(r));
  s.pos = static_cast<long>(s.rows.size()) - 1;
  s.editMode = adEditAdd;
}

// Marks the current row deleted and leaves the position on it, so the caller has to move on. Under
// optimistic locking the DELETE is sent at once; otherwise it waits for UpdateBatch. A second call
// on the same row does nothing.
void Recordset::Delete(AffectEnum affect) {
  auto& s = st();
  s.requireUpdatable();
  if (affect != adAffectCurrent) s.fail(adErrFeatureNotAvailable, QStringLiteral("Only the current record can be deleted."));
  detail::RowData& r = s.current();
  if (r.deleted) return;
  r.deleted = true;
  r.status = adRecDeleted;
  r.changeOrder = ++s.changeCounter;
  s.editMode = adEditNone;
  if (s.lockType == adLockOptimistic) {
    Error e;
    if (!s.post(r, &e)) s.conn->fail(e);
  }
}

void Recordset::Update() {
  auto& s = st();
  s.requireUpdatable();
  detail::RowData& r = s.current();
  s.editMode = adEditNone;
  // Without optimistic locking this ends the edit but sends nothing; the row stays pending for
  // UpdateBatch.
  if (s.lockType != adLockOptimistic) return;
  if (!r.isNew && !r.modified) return;
  Error e;
  if (!s.post(r, &e)) s.conn->fail(e);
}

void Recordset::CancelUpdate() {
  auto& s = st();
  s.requireUpdatable();
  detail::RowData& r = s.current();
  // A row still being added has no earlier values to return to, so it is dropped. An edited row
  // gets its values back, and clearing modified keeps it out of the next batch.
  if (r.isNew && s.editMode == adEditAdd) {
    r.deleted = true;
    r.gone = true;
  } else if (s.editMode != adEditNone) {
    r.revert();
    r.modified = false;
    r.status = adRecUnmodified;
  }
  s.editMode = adEditNone;
}

namespace {

// A batch goes in whole or not at all: inside the connection's transaction
// it runs under a savepoint, without one in a transaction of its own.
class BatchScope {
 public:
  explicit BatchScope(detail::ConnectionState& conn) : conn_(conn), own_(!conn.inTransaction) {
    if (own_) conn_.session->setAutoCommit(false);
    else conn_.session->execute(kSavepoint);
  }
  ~BatchScope() {
    // Autocommit still being off shows that end() did not finish, so an exception on the way rolls
    // the batch back.
    if (own_ && !conn_.session->autoCommit()) end(false);
  }
  // Settles the batch. Inside an outer transaction a kept batch needs no action, as its rows then
  // stand or fall with that transaction.
  void end(bool keep) {
    if (own_) {
      if (keep) conn_.session->commit();
      else conn_.session->rollback();
      conn_.session->setAutoCommit(true);
    } else if (!keep) {
      conn_.session->execute(kRollback);
    }
  }

 private:
  // Oracle moves a savepoint when its name is set again, so several batches in one transaction can
  // share this name.
  static constexpr const char* kSavepoint = "SAVEPOINT ADO$UPDATEBATCH";
  static constexpr const char* kRollback = "ROLLBACK TO SAVEPOINT ADO$UPDATEBATCH";
  detail::ConnectionState& conn_;
  bool own_;
};

}  // namespace

// Posts the pending rows in one scope, and if anything fails it rolls back the database and
// restores the rows in memory. The pending list points into rows, so no row may be added or
// removed while it is in use.
void Recordset::UpdateBatch(AffectEnum affect) {
  auto& s = st();
  s.requireUpdatable();
  s.editMode = adEditNone;
  std::vector<detail::RowData*> pending;
  if (affect == adAffectCurrent) {
    pending.push_back(&s.current());
  } else {
    for (auto& r : s.rows)
      if (!r.gone && (r.isNew || r.modified || r.deleted)) pending.push_back(&r);
  }
  if (pending.empty()) return;
  // Sending rows in the order they were last edited lets a parent row added first reach the server
  // before its children.
  std::sort(pending.begin(), pending.end(),
            [](const detail::RowData* a, const detail::RowData* b) { return a->changeOrder < b->changeOrder; });
  // post() settles each row before the batch is committed, so these copies are what a rollback
  // restores in memory.
  std::vector<detail::RowData> before;
  before.reserve(pending.size());
  for (const detail::RowData* r : pending) before.push_back(*r);
  std::vector<Error> errors;
  try {
    BatchScope scope(*s.conn);
    // The loop goes on after a failure so that every failing row gets its own status and error;
    // one error is enough to roll all of them back.
    for (detail::RowData* r : pending) {
      Error e;
      if (!s.post(*r, &e)) errors.push_back(e);
    }
    scope.end(errors.empty());
  } catch (const server::OraError& e) {
    // A failure of the transaction itself goes to the front, because the first error is the one
    // thrown below.
    errors.insert(errors.begin(), detail::serverError(e));
  }
  if (errors.empty()) return;
  // Nothing of the batch stays: every row is pending again as it was, the
  // failed ones marked with what went wrong.
  for (size_t i = 0; i < pending.size(); ++i) {
    // The status is read before the copy overwrites it. A failed row keeps its failure mark, while
    // a row that had posted well returns to its earlier pending status.
    const long status = pending[i]->status;
    *pending[i] = std::move(before[i]);
    if (status & (adRecConcurrencyViolation | adRecIntegrityViolation | adRecInvalid)) pending[i]->status = status;
  }
  // The connection's collection is replaced with the complete list, as the exception can carry
  // just one error.
  s.conn->errors.Clear();
  for (const Error& e : errors) s.conn->errors.Append(e);
  throw AdoError(errors.front());
}

// Drops pending changes without contacting the server: new rows are flagged gone, while edited and
// deleted rows return to the values they were read with. Rows already gone stay so.
void Recordset::CancelBatch(AffectEnum affect) {
  auto& s = st();
  s.requireUpdatable();
  auto cancel = [&](detail::RowData& r) {
    if (r.isNew) {
      r.gone = true;
    } else {
      r.revert();
      r.modified = r.deleted = false;
      r.status = adRecUnmodified;
    }
  };
  if (affect == adAffectCurrent) cancel(s.current());
  else
    for (auto& r : s.rows)
      if (!r.gone) cancel(r);
  s.editMode = adEditNone;
}

// Throws when there is no current row, whereas EditMode() below answers in any state.
long Recordset::Status() const { return st().current().status; }

EditModeEnum Recordset::EditMode() const { return d_->editMode; }

}  // namespace tarvik::ado
