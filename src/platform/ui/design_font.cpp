#include "platform/ui/design_font.h"

#include <QApplication>
#include <QFont>
#include <QStringList>

namespace tarvik::ui {

QFont DesignFont() {
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSizeF(8.25);
  return font;
}

void UseDesignFont() {
  // Linux machines have none of these; fontconfig alone would give the
  // default face, about 40% wider.
  const QStringList twin{QStringLiteral("Liberation Sans")};
  for (const char* face : {"MS Sans Serif", "Microsoft Sans Serif", "Arial"})
    QFont::insertSubstitutions(QString::fromLatin1(face), twin);
  QApplication::setFont(DesignFont());
}

}  // namespace tarvik::ui
