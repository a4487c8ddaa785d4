#pragma once
// The frame the scheduler editors share (jobs, job classes, programs,
// schedules, windows): the editor base with the scheduler's privilege
// list, an apply that runs the editor's PL/SQL block whole and then its
// GRANT and REVOKE statements one by one, the script view of the create
// block and its grants, and the References page filled by the kind's own
// queries where it has them.

#include "editors/framework/script_state.h"
#include "editors/scheduler/scheduler_script.h"
#include "editors/skeleton/editor_skeleton.h"

class QLabel;

namespace tarvik::editors {

class SchedulerEditor : public EditorSkeleton {
  Q_OBJECT
 public:
  QString GrantTarget(bool creating) const override;
  // A schema object named in the caption without its owner.
  void TakeCreatedObject() override { TakeCreatedSchemaObject(/*ownerInCaption=*/false); }
  void ShowCreateScript() override;
  // The object as the privilege statements name it: the owner's prefix
  // and the name box's text.
  QString PrivilegeObject() const;
  // The References splitter dragged over the window beside its page goes
  // to the near end past the page's edges, else to the pointer.
  void RouteDragOver(QWidget* source, QWidget* target, int x, int y) override;

 protected:
  // `privileges`: the object privileges the server grants on the kind.
  SchedulerEditor(const QString& type, const QString& caption, const QString& privileges,
                  const core::EditorRequest& request, QWidget* parent);

  // lvwRef and lvwRefBy in this order; each the generic list unless the
  // kind has its own query.
  void FillReferencedBy() override;
  virtual void FillReferencesList();
  virtual void FillReferencedByList();

  // A caption and its field on a page: the caption right-aligned, ending
  // 60 twips before the field (above it when `above`).
  QLabel* Place(QWidget* page, const QString& caption, QWidget* field, int left, int top, int width, int height,
                bool above = false);
};

// A new control of the kind's page, named `name`; Place sets it on its page.
template <typename Box>
Box* NewBox(const char* name) {
  auto* box = new Box;
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// A field as the blocks take it: its text cut to `length` characters, its
// loaded value whole.
inline ScriptField Within(ScriptField field, qsizetype length) {
  field.text = field.text.left(length);
  return field;
}

// Every item of a check list with its box now and as loaded (a Tag of "1").
QList<CheckedItem> CheckedItems(const ui::ListView* list);

// The head of the own References queries: the object view and the
// scheduler view, each with the link suffix.
QString SchedulerReferenceHead(const QString& objectView, const QString& schedulerView, const QString& linkSuffix);

}  // namespace tarvik::editors
