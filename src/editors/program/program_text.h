#pragma once
// The program editor's texts, apart from the window: the stored source
// made into a statement that can run again, the text apply sends, the
// script preview, and which unit a typed CREATE statement makes.

#include <QString>
#include <QStringList>

namespace tarvik::editors {

// The first source line made into a CREATE OR REPLACE line: the kind as
// the source writes it, and for another user's unit the owner before the
// name in the case the source writes the name in. `firstLine` is the
// first ALL_SOURCE row ("package body payroll is\n").
QString ProgramCreateLine(const QString& firstLine, const QString& objectType, const QString& objectOwner,
                          const QString& objectName, const QString& currentUser);

// The box's text from the unit's ALL_SOURCE rows in LINE order: the first
// row as its CREATE line, the others as stored; line ends CR LF, and one
// blank before each line end dropped. No rows give the empty text.
QString ProgramSourceText(const QStringList& rows, const QString& objectType, const QString& objectOwner,
                          const QString& objectName, const QString& currentUser);

// The statement apply runs for the box's text: bare line feeds become CR
// LF, nothing else changes (a "/" line or a second unit travel with it).
QString ProgramApplyText(const QString& text);

// The script preview: the text, an empty line and the GRANT script.
QString ProgramScriptText(const QString& text, const QString& grantScript);

// The unit that a CREATE statement makes, as the server stores its names.
struct ProgramUnit {
  QString type;   // PROCEDURE ... PACKAGE BODY, TYPE BODY, TRIGGER
  QString owner;  // empty when the text names none
  QString name;
};

// Reads "CREATE [OR REPLACE] <kind> [owner.]name" after leading blanks
// and comments; false when the text does not start that way.
bool ProgramUnitOfText(const QString& text, ProgramUnit& unit);

}  // namespace tarvik::editors
