#pragma once
// The shared base of the object editors. One editor window shows one
// object in tab pages, in mode "new", "view" or "edit", counts the user's
// edits against the values it loaded, previews the CREATE script and on
// apply runs its statements and reloads.
//
// The base owns what every editor repeats: the window frame and its first
// activation, fonts, the keyed toolbar and its states per mode, the tab
// pages, the change count bound to the fields by their Tags, the
// Privileges and References pages, apply and the script preview. An editor
// kind adds its pages and fields in its constructor and supplies
// LoadFields (its dictionary query), BuildCreateStatement and
// BuildAlterStatement; where its apply runs other statements it overrides
// ApplyChanges, saying only which (RunApply takes the rest).
// docs/editors-skeleton.md walks through the sequence editor as the example.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

#include "core/editor_request.h"

class QLabel;

namespace tarvik::ado {
class Recordset;
}
namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class CheckBox;
class ComboBox;
class FlexGrid;
class FlexGridData;
class ListView;
class OptionButton;
class RichTextBox;
class SplitterBar;
class TabStrip;
class TextBox;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::editors {

// What an editor kind is, as its constructor declares it.
struct EditorKind {
  QString objectType;     // the request type, "SEQUENCE"; the type of the node added after a create
  QString caption;        // the caption's word: "Sequence : SCOTT.S1", "Sequence : New"
  QString privilegeList;  // the choice list of the privilege column, "|Select|Alter|All"
  QString objectKeyword;  // written before the object in GRANT and REVOKE ("DIRECTORY"); mostly empty
  bool references = true;  // fill the References list (what the object depends on)
};

// The mode a window edits its object in. The requests and the tests name
// it "new", "edit" and "view" (EditorModeOf, ModeName).
enum class EditorMode { New, Edit, View };
EditorMode EditorModeOf(const QString& name);
QString EditorModeName(EditorMode mode);

// How the mode locks a field.
enum class FieldLock {
  CreateOnly,  // editable in mode "new" only (owner, name, what only a CREATE sets)
  Editable,    // editable unless the mode is "view"
  Never,       // locked in every mode (an owner the server decides)
};

// Who counts a field's changes.
enum class FieldCount {
  OnChange,  // the base, on every Change and Click
  ByKind,    // the kind's own handlers, through CountFieldChange
};

class EditorSkeleton : public QWidget {
  Q_OBJECT
 public:
  ~EditorSkeleton() override;

  // ---- the controls every editor has ----
  ui::Toolbar* Toolbar = nullptr;
  ui::TextBox* txtChangeCnt = nullptr;  // hidden; holds the change count
  ui::TabStrip* tabObject = nullptr;
  ui::ComboBox* cboOwner = nullptr;  // null in kinds without an owner combo
  ui::TextBox* txtOwner = nullptr;   // the owner as a locked, uncounted text box (kinds that have it)
  ui::TextBox* txtName = nullptr;
  ui::FlexGrid* fgPriv = nullptr;
  ui::FlexGridData* fgPrivBack = nullptr;  // the twin of fgPriv
  ui::ListView* lvwRef = nullptr;
  ui::ListView* lvwRefBy = nullptr;
  QLabel* lblRef = nullptr;
  QLabel* lblRefBy = nullptr;
  ui::SplitterBar* lblLineX = nullptr;
  // The page of tab i (from 1) and the captions of the General page.
  QWidget* fraBorder(int index) const { return pages_.at(index - 1).frame; }
  QLabel* lblTitle(int index) const { return titles_.value(index); }

  // ---- what the window took from the request, and its state ----
  QString ObjectDatabase() const { return database_; }
  QString ObjectOwner() const { return owner_; }
  QString ObjectType() const { return type_; }
  QString ObjectName() const { return name_; }
  QString ObjectId() const { return objectId_; }
  EditorMode Mode() const { return mode_; }
  QString ModeName() const { return EditorModeName(mode_); }
  QString FocusValue() const { return focusValue_; }
  double DependencySplitRatio() const { return splitRatio_; }
  // The References splitter put at `ratio` and the lists placed for it.
  void MoveDependencySplitter(double ratio);
  bool FirstActivation() const;
  int ChangeCount() const;
  const EditorKind& Kind() const { return kind_; }

  // ---- lifecycle ----
  // Fonts on every activation; the first one loads the object or prepares
  // a new one.
  void ActivateEditorForm();
  void LayoutEditorForm();
  // Fills the window from the dictionary; failures in the error box.
  virtual void LoadObject();
  // Locks the fields and sets the toolbar by the mode.
  virtual void ApplyEditMode();
  virtual void ApplyFonts();

  // ---- toolbar, tabs, counting ----
  void DispatchToolbarKey(const QString& key);
  void HideTabPage();
  void ShowTabPage();
  // "apply" while the count is above 0 and owner and name are filled.
  virtual void UpdateApplyButton();
  // The counting handlers of a field, connected by AddField.
  void CountFieldChange(QWidget* field);
  void RememberFieldValue(QWidget* field);
  // The drag of the References page's splitter over `target` (x, y in
  // twips of the target).
  virtual void RouteDragOver(QWidget* source, QWidget* target, int x, int y);

  // ---- the Privileges and References pages ----
  void GuardPrivilegeEdit(int row, int col, bool* cancel);
  void CountPrivilegeEdit(int row, int col);
  void ShowPrivilegePopup(int button, int shift, int x, int y);
  // "delete" follows fgPriv's current row while its page is shown.
  void TrackPrivilegeRow(int oldRow, int oldCol, int newRow, int newCol);
  void ShowReferenceMenu(ui::ListView* list, int button, int shift, int x, int y);

  // ---- apply and the script preview ----
  virtual void ApplyChanges();
  virtual void ShowCreateScript();
  // The object's CREATE statement (no closing ";"), after checking the
  // fields; false after a notice or an error box.
  virtual bool BuildCreateStatement(QString& text) = 0;
  // The ALTER statement of the differences from the loaded values, empty
  // when there are none; false after a notice or an error box.
  virtual bool BuildAlterStatement(QString& text) = 0;

  // The owner-prefixed object as scripts name it (see ScriptName).
  QString ObjectText() const;
  // What an apply runs of the DDL text: the text whole, unless the kind
  // runs its script statement by statement.
  virtual QStringList DdlStatements(const QString& ddl, bool /*creating*/) const { return {ddl}; }
  // The object as the privilege statements of a create or an alter name it.
  virtual QString GrantTarget(bool /*creating*/) const { return ObjectText(); }
  // How an apply reports: a failed statement in the plain box, a script
  // with nothing in it by the notice "처리할 작업이 없습니다!"; the kind's
  // last word after a successful apply and its reload.
  virtual void ReportApplyFailure(const QString& description);
  virtual void ReportNothingToApply();
  virtual void AfterApply() {}
  // Whether the text is one of the combo box's items.
  static bool Listed(const ui::ComboBox* field, const QString& text);

 protected:
  // The load (LoadEditorForm): takes the request, builds the frame, the
  // toolbar and the tab strip. The kind's constructor then adds its pages
  // and fields.
  EditorSkeleton(EditorKind kind, const core::EditorRequest& request, QWidget* parent = nullptr);

  // ---- building the window (the kind's constructor) ----
  // A new tab and its page; a grid given here gets the row buttons
  // ("add", "delete") while its page is shown.
  QWidget* AddPage(const QString& key, const QString& caption, ui::FlexGrid* grid = nullptr,
                   ui::FlexGridData* twin = nullptr);
  // A right-aligned caption lblTitle(index) ending 180 twips before the
  // field, and the field placed at x `fieldLeft` (3000 wide unless the
  // field is a check box).
  void AddTitledField(QWidget* page, int index, const QString& caption, QWidget* field, int top,
                      int fieldLeft = 2370);
  // The owner combo and the name box of the General page.
  void AddOwnerAndName(QWidget* page, int ownerTop, int nameTop, FieldLock ownerLock = FieldLock::CreateOnly,
                       int fieldLeft = 2370);
  // The owner as a text box that is always locked and counts nothing
  // (objects whose owner the server decides), and the name box.
  void AddOwnerTextAndName(QWidget* page, int ownerTop, int nameTop, int fieldLeft = 2370);
  // A field whose edits are counted against its Tag and which the mode
  // locks; its font is the text font.
  void AddField(ui::TextBox* field, FieldLock lock, FieldCount count = FieldCount::OnChange);
  void AddField(ui::ComboBox* field, FieldLock lock, FieldCount count = FieldCount::OnChange);
  void AddField(ui::CheckBox* field, FieldLock lock, FieldCount count = FieldCount::OnChange);
  void AddField(ui::RichTextBox* field, FieldLock lock, FieldCount count = FieldCount::OnChange);
  void AddField(ui::OptionButton* field, FieldLock lock);
  // The Privileges page (fgPriv and its twin) and the References page.
  void AddPrivilegePage(const QString& key = QStringLiteral("privilege"),
                        const QString& caption = QStringLiteral("Privileges"));
  void AddReferencePage(const QString& key = QStringLiteral("reference"),
                        const QString& caption = QStringLiteral("References"));
  // A field added above whose edits count on another counter than
  // txtChangeCnt (a second page's own count).
  void CountOn(QWidget* field, ui::TextBox* counter);
  // Drives a grid of the privilege grid's shape as the privilege grid is
  // driven: the guard before an edit, the count after it, the row menu.
  void UsePrivilegeGridHandlers(ui::FlexGrid* grid, ui::FlexGridData* twin);

  // ---- the kind's part of the load ----
  // Runs the kind's query and fills the fields from its first row; a query
  // that finds nothing leaves them as they are. Errors propagate.
  virtual void LoadFields() = 0;
  // The kind's last step of a successful load.
  virtual void FinishLoad() {}
  // Fills lvwRef (or `list`) from a query of OBJECT_ID, OWNER, NAME, TYPE
  // and STATUS on `database` (items keyed and suffixed with it); a failure
  // shows a plain box and keeps the items added before it.
  void FillReferencesFrom(const QString& sql, const std::vector<std::pair<QString, QString>>& binds,
                          const QString& database, ui::ListView* list = nullptr);
  // Fills lvwRefBy during the load: what depends on the object.
  virtual void FillReferencedBy();
  // Reports a load that failed.
  virtual void ReportLoadError(const QString& description);
  // Places the kind's own grids and panes after the frame was laid out.
  virtual void LayoutKindPages() {}
  // A toolbar key the base has no action for ("column" of the view editors).
  virtual void DispatchKindKey(const QString& /*key*/) {}
  // The first activation's work: the caption and the load, or a new
  // object's owner; then the privilege lists and the first page.
  virtual void FirstActivate();
  // "add" and "delete": EditGridRow on the shown page's grid.
  virtual void EditPageRows(const QString& key);
  // Whether "delete" may act on a data row of a page's grid.
  virtual bool RowDeletable(const ui::FlexGrid* /*grid*/, int /*row*/) const { return true; }
  // The owner a new object starts with when the request names none.
  virtual QString NewObjectOwner() const;
  // The kind's query with the owner and the name bound, in marker order.
  ado::Recordset OpenObjectQuery(const QString& sql) const;

  // ---- counting the cells of a kind's own grids ----
  // FocusValue becomes the cell's value: a check box's number as text, any
  // other cell's text.
  void RememberCellValue(const ui::FlexGrid* grid, int row, int col);
  // After an edit of the cell: the count moves against the twin's cell,
  // then the row's marker follows.
  void CountCellEdit(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col);

  // ---- names in scripts ----
  // A name the window loaded (the field still holds its Tag, or a combo box
  // one of its items) in the form a statement needs (quoted unless plain
  // upper case); typed text as typed once it is one identifier, else it
  // throws saying what is wrong with it (core::TypedIdent).
  static QString ScriptName(const ui::TextBox* field);
  static QString ScriptName(const ui::ComboBox* field);
  // The owner and a dot as a script names it (a loaded one quoted where it
  // must be, a typed one as typed); nothing for the logged-on user, an
  // empty owner and PUBLIC.
  static QString OwnerPrefix(const ui::ComboBox* field);

  // A change counted against FocusValue on the given counter.
  void CountChange(ui::TextBox* counter, const QString& loadedValue, const QString& newValue);
  // The last load failed: the fields mix old Tags and half-loaded values.
  bool LoadFailed() const { return loadFailed_; }

  // The value of a counted field as its Tag keeps it: a text box's or
  // combo's text, a check box's value as "0" or "1", an option button's
  // as "True" or "False".
  static QString FieldValue(const QWidget* field);
  static QString FieldTag(const QWidget* field);
  static void SetFieldTag(QWidget* field, const QString& tag);

  // The names of a CREATE: an empty owner becomes the logged-on user, and
  // in mode "new" owner and name turn upper case. False after the notice
  // when the name is empty.
  bool PrepareCreateNames(const QString& noNameNotice);
  // The object's OBJECT_ID, for kinds that read it in their load.
  void SetObjectId(const QString& id) { objectId_ = id; }
  // Back to mode "new" when an apply removed the object and could not
  // create it again (a materialized view is dropped before it is re-created).
  void SetMode(EditorMode mode) { mode_ = mode; }
  // The object a window opened without one now stands for (the program
  // editor learns the unit its text created).
  void SetObject(const QString& owner, const QString& type, const QString& name) {
    owner_ = owner;
    type_ = type;
    name_ = name;
  }

  // ---- pieces of apply, for kinds whose apply differs ----
  // The CREATE statement and the GRANT of every privilege row; false when
  // a builder refused.
  bool CreateScript(QString& ddl, QString& privileges);
  // Runs one statement on the main connection; `ran` turns true once it did.
  // A statement that already ran in an apply that failed later is passed
  // over: the window kept its edits, so the next apply builds it again.
  void RunStatement(const QString& sql, bool& ran);
  // The same with the parameter `name` bound in with `value` and out into
  // it; false when it was passed over.
  bool RunBoundStatement(const QString& sql, const QString& name, QString& value, bool& ran);
  // The statements of one apply in order: `createAt` is the one that
  // creates the object (-1 for none), `dropAt` the one that removes it (or
  // a part the run creates again) first on a road that creates it again
  // (-1 for none). Such a road is tried whole before any of it runs.
  struct ApplyRun {
    QStringList statements;
    int createAt = -1;
    int dropAt = -1;
    // The kind's own steps, each right after the statement of its index ran
    // or was passed over as run before (a check box the DROP made moot, the
    // validity a replace leaves). A step that throws fails the apply as a
    // statement would.
    QMap<int, std::function<void()>> after{};
    // The statement run with one parameter bound in and out (a job's number,
    // which its submit block sets): `take` gets the value it came back with.
    struct InOut {
      int at = -1;
      QString name{};
      QString value{};
      std::function<void(const QString&)> take{};
    } inOut{};
    // Statements known only once those above ran (the grants on a unit its
    // text named): false stops the apply there, after the builder's notice.
    std::function<bool(QStringList&)> then{};
  };
  // The one way an apply runs: nothing to run is NothingToApply; else each
  // statement (RunStatement), the object's baseline once its CREATE ran
  // (CreateRan), a new object taken (TakeCreatedObject), the reload and
  // AfterApply. A failure goes to ReportApplyFailure, the window keeping
  // its edits and mode. An override of ApplyChanges says only what to run.
  void RunApply(const ApplyRun& run);
  // The kind's last word on an apply that ran a statement, however it
  // ended: after its failure was reported, after a builder stopped it, or
  // after the reload and AfterApply.
  virtual void StatementsRan() {}
  // A road's DROP ran and its CREATE did not yet: the next apply creates
  // the object without dropping it again.
  bool DropPending() const { return dropRan_; }
  // What ran is the loaded state again (a load, the count back at 0).
  void ForgetAppliedStatements() { appliedStatements_.clear(); }
  // Right after the statement that creates the object ran in mode "new".
  // The window keeps its mode while the rest of this apply runs (a failure
  // leaves it as the user sees it), but the object exists from here: what
  // the CREATE was built from becomes the loaded baseline, owner and name
  // lock, and the next apply takes the object and alters it.
  void CreateRan();
  // Whether a CREATE ran that the window has not taken yet.
  bool CreatePending() const { return createRan_; }
  // An apply found nothing to run: after a CREATE that an earlier apply
  // ran, the apply finishes it by showing the object (LoadObject); else
  // ReportNothingToApply.
  void NothingToApply();
  // The kind's part of the baseline a CREATE leaves (after every counted
  // field's Tag took its value): the twins of the grids the CREATE
  // statement itself wrote. Grids and fields that only later statements
  // write (grants, comments) keep their baseline, so the next apply runs
  // those statements again.
  virtual void KeepCreatedBaseline() {}
  // Whether the CREATE statement writes a counted field; one only a later
  // statement writes keeps its Tag when the CREATE ran.
  virtual bool WrittenByCreate(const QWidget* /*field*/) const { return true; }
  // The counter a field's edits move (txtChangeCnt unless CountOn said).
  ui::TextBox* FieldCounter(const QWidget* field) const { return counters_.value(field, txtChangeCnt); }
  // After the CREATE ran: mode "edit", owner and name as the server stored
  // them, caption and the browser node. The base takes a schema object;
  // TakeCreatedSystemObject and TakeCreatedPackageObject take the others.
  virtual void TakeCreatedObject() { TakeCreatedSchemaObject(); }
  // A schema object: "Caption : OWNER.NAME", or "Caption : NAME" without
  // `ownerInCaption` (the scheduler's objects).
  void TakeCreatedSchemaObject(bool ownerInCaption = true);
  // An object without an owner (role, profile, tablespace): its name as
  // stored, "Caption : NAME", and its node in the folder of `nodeType`.
  void TakeCreatedSystemObject(const QString& nodeType);
  // An object a package stores under the name in upper case, owned by the
  // window's owner: "Caption : NAME" unless `keepCaption`, and its node.
  void TakeCreatedPackageObject(bool keepCaption = false);
  // The end of every take: mode "edit" and, unless `title` is empty, the
  // caption "Caption : `title`".
  void EnterCreatedMode(const QString& title);
  // A name field set to the name the server stored, as if loaded.
  void ShowStoredName(QWidget* field, const QString& stored);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  struct Page {
    QString key;
    QWidget* frame = nullptr;
    ui::FlexGrid* grid = nullptr;
    ui::FlexGridData* twin = nullptr;
  };
  struct Field {
    QWidget* widget;
    FieldLock lock;
  };

  void BuildFrame();
  // Closes the window; pending edits go without a question.
  void UnloadEditorForm();
  void SnapshotFieldTags();
  void LayoutReferencePage();
  // The drag of lblLineX, handed to RouteDragOver with the control under
  // the pointer.
  void ForwardDragOver(int xTwips, int yTwips);
  void GuardGridEdit(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col, bool* cancel);
  void ShowGridPopup(ui::FlexGrid* grid, ui::FlexGridData* twin, int button);
  const Page* SelectedPage() const;

  EditorKind kind_;
  QString database_, owner_, type_, name_, objectId_;
  EditorMode mode_;
  QString focusValue_;
  QStringList appliedStatements_;
  bool createRan_ = false;
  bool dropRan_ = false;
  bool createTaken_ = false;  // this apply began by taking a CREATE that ran before
  double splitRatio_ = 0.5;
  bool loadFailed_ = false;
  core::WindowActivation* activation_ = nullptr;
  std::vector<Page> pages_;
  std::vector<Field> fields_;
  QMap<const QWidget*, ui::TextBox*> counters_;
  QList<ui::FlexGrid*> grids_;
  QMap<int, QLabel*> titles_;
};

// The script viewer: the text in the value viewer, read-only, without its
// OK button, modal.
void ScriptPreview(const QString& text);

// The statements of a script run one by one: cut at each ";" that ends a
// line (";" and CR LF), outside quoted text and comments; a piece holding
// nothing but blanks, line breaks and comments is left out.
QStringList SplitScript(const QString& script);

// The name under which the server stores a name typed into a statement:
// trimmed; the text inside double quotes (doubled quotes made single) when
// typed quoted; a plain identifier (or dotted plain parts) in upper case;
// anything else as typed.
QString StoredIdentifier(const QString& typed);

}  // namespace tarvik::editors
