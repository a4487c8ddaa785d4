#pragma once
// The program window: the source of a stored program read from the server
// (shown read-only for now), or a program unit file opened from the main
// window. Every open creates a new window.

#include <QString>
#include <QWidget>

#include <cstdint>

#include "core/activation.h"

namespace tarvik::ui {
class RichTextBox;
}

namespace tarvik::editors {

class frmProcedure : public QWidget {
  Q_OBJECT
 public:
  // The load: takes the editor request and the open-file request and
  // empties both.
  explicit frmProcedure(QWidget* parent = nullptr);
  ~frmProcedure() override;

  ui::RichTextBox* txtSource() const { return txtSource_; }

  // What the load took.
  QString ObjectDatabase() const { return database_; }
  QString ObjectOwner() const { return owner_; }
  QString ObjectType() const { return type_; }
  QString ObjectName() const { return name_; }
  QString Mode() const { return mode_; }
  QString FilePath() const { return filePath_; }
  int FileType() const { return fileType_; }
  bool FirstActivation() const { return activation_->FirstActivation(); }

  // Fonts at every activation; the first one loads the unit or the file.
  void Form_Activate() { activation_->Activate(); }
  // Reads the unit's source into txtSource; failures in the error box.
  void LoadObject();

 private:
  void firstActivate();

  ui::RichTextBox* txtSource_ = nullptr;
  QString database_, owner_, type_, name_, mode_;
  QString filePath_;
  int fileType_ = 0;
  core::WindowActivation* activation_ = nullptr;
};

// The first source line made into a CREATE OR REPLACE line: the kind as
// the source writes it, and for another user's unit the owner before the
// name in the case the source writes the name in. `firstLine` is the
// first ALL_SOURCE row ("package body payroll is\n").
QString ProgramCreateLine(const QString& firstLine, const QString& objectType, const QString& objectOwner,
                          const QString& objectName, const QString& currentUser);

// Registers frmProcedure with the editor framework.
void RegisterProgramWindows();

}  // namespace tarvik::editors
