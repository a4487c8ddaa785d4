// Mouse and key handling of the browser tree: the right press that fills
// the editor request and shows the node's popup, Ctrl+C, and the
// double-click that pastes a name into the active worksheet.
#include <QApplication>
#include <QClipboard>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "mainwin/frm_oracle.h"
#include "mainwin/subprogram_calls.h"
#include "platform/ui/twips.h"

namespace tarvik::mainwin {

namespace {

using Popup = void (frmOracle::*)();

Popup PopupFor(const QString& tag) {
  if (tag == kTagDatabase) return &frmOracle::ShowDatabasePopup;
  if (tag == kTagUser) return &frmOracle::ShowUserPopup;
  if (tag == kTagObjectType) return &frmOracle::ShowObjectTypePopup;
  if (tag == kTagObject) return &frmOracle::ShowObjectPopup;
  if (tag == kTagSubprogram) return &frmOracle::ShowSubprogramPopup;
  if (tag == kTagRecycleBinDba || tag == kTagRecycleBinUser) return &frmOracle::ShowRecycleBinPopup;
  if (tag == kTagRecycleBinEntry) return &frmOracle::ShowRecycleBinEntryPopup;
  if (tag == kTagSystemObject) return &frmOracle::ShowSystemObjectFolderPopup;
  if (tag == kTagSystemType) return &frmOracle::ShowSystemTypePopup;
  if (tag == kTagSystemItem) return &frmOracle::ShowObjectPopup;
  return nullptr;
}

QStringList TextsUpToRoot(const Node* node) {
  QStringList texts;
  for (; node; node = node->parent()) texts << node->text(0);
  return texts;
}

}  // namespace

QString BuildCallTemplate(const QString& database, const QString& owner, const QString& name,
                          const QString& package, const QString& overload) {
  try {
    const bool packaged = !package.isEmpty();
    QString args;
    for (const ArgumentRow& row :
         ReadArgumentRows(CallTemplateArgumentQuery(database, packaged), owner, name, package, overload, packaged)) {
      const QString arg = core::QuoteIdent(row.name);
      args += args.isEmpty() ? arg + " =>  " : ", " + arg + " => ";
    }
    QString call = core::GetOwnerPrefix(owner);
    if (!package.isEmpty()) call += core::QuoteIdent(package) + '.';
    call += core::QuoteIdent(name);
    if (!args.isEmpty()) call += '(' + args + ')';
    return call;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return QString();
  }
}

void frmOracle::tvwObject_MouseDown(Qt::MouseButton button, const QPoint& point) {
  Node* node = tvwObject_->HitTest(point);
  if (!node) {
    lastClickX_ = 0;
    lastClickY_ = 0;
    return;
  }
  tvwObject_->setCurrentItem(node);
  if (button != Qt::RightButton) {
    lastClickX_ = ui::Twips::toTwips(point.x());
    lastClickY_ = ui::Twips::toTwips(point.y());
    return;
  }
  const QString tag = BrowserTree::Tag(node);
  const Popup popup = PopupFor(tag);
  if (!popup) return;
  const RequestFill fill =
      RequestFillFor(tag, TextsUpToRoot(node), BrowserTree::Key(node),
                     node->parent() ? BrowserTree::Key(node->parent()) : QString());
  request_.RequestDatabase = fill.database;
  request_.RequestOwner = fill.owner;
  request_.RequestType = fill.type;
  request_.RequestName = fill.name;
  if (fill.setObjectId) request_.RequestObjectId = fill.objectId;
  if (fill.setSubprogram) {
    request_.RequestSubprogram = fill.subprogram;
    request_.RequestOverload = fill.overload;
  }
  (this->*popup)();
}

void frmOracle::tvwObject_KeyPress(int keyAscii) {
  Node* node = tvwObject_->currentItem();
  if (keyAscii != 3 || !node) return;
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->clear();
  clipboard->setText(node->text(0));
}

void frmOracle::tvwObject_DblClick() {
  if (lastClickX_ == 0 && lastClickY_ == 0) return;
  Node* node = tvwObject_->HitTest(
      QPoint(ui::Twips::toPixels(int(lastClickX_)), ui::Twips::toPixels(int(lastClickY_))));
  if (!node || BrowserTree::FirstChild(node)) return;
  const QString tag = BrowserTree::Tag(node);
  if (tag != kTagObject && tag != kTagColumn && tag != kTagSubprogram) return;
  try {
    // The clipboard is only touched once a window is known to take the paste.
    if (!CommandRelay(QString())) return;
    QString text;
    if (tag == kTagSubprogram) {
      text = BuildCallTemplate(AncestorText(node, 4), AncestorText(node, 3), node->text(0),
                               AncestorText(node, 1), LastKeySegment(BrowserTree::Key(node)));
    } else if (tag == kTagObject && (AncestorText(node, 1) == QLatin1String("Procedure") ||
                                     AncestorText(node, 1) == QLatin1String("Function"))) {
      text = BuildCallTemplate(AncestorText(node, 3), AncestorText(node, 2), node->text(0),
                               QString(), QString());
    } else if (tag == kTagObject) {
      text = core::GetOwnerPrefix(AncestorText(node, 2)) + core::QuoteIdent(node->text(0));
    } else {
      text = core::QuoteIdent(node->text(0));
    }
    QApplication::clipboard()->setText(text);
    CommandRelay(QStringLiteral("paste"));
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::mainwin
