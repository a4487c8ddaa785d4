/*
 * Draws the program's icons in code and hands them out by text key. ImageList1 and ToolbarImages
 * each fill one registry on first use: a draw function paints a small pixmap, which is wrapped in
 * an icon and added under its key. Later calls return the same const list. TypeIconKey turns an
 * object type into a key of such a list, with a general icon as fallback. The first call must come
 * after the GUI application exists, because pixmaps can't be made before it.
 */
#include "platform/ui/icon_registry.h"

#include <QPainter>
#include <QPainterPath>
#include <functional>

#include "platform/ui/platform_error.h"

namespace tarvik::ui {

// An unknown key throws instead of giving an empty icon, so callers unsure of a key should ask has
// first, as TypeIconKey does.
QIcon IconRegistry::get(const QString& key) const {
  const auto it = icons_.constFind(key);
  if (it == icons_.constEnd()) throw PlatformError(QStringLiteral("Image key not found: %1").arg(key));
  return *it;
}

// The check comes before both writes, so a refused key leaves the map and order_ in step. order_
// keeps the order of adding, which the hash does not.
void IconRegistry::add(const QString& key, const QIcon& icon) {
  if (icons_.contains(key)) throw PlatformError(QStringLiteral("Duplicate image key: %1").arg(key));
  icons_.insert(key, icon);
  order_ << key;
}

namespace {

// The glyphs below use fixed coordinates on a 16-unit grid, so changing this alone would crop them
// or leave a margin, not scale them.
constexpr int kSize = 16;

using Draw = std::function<void(QPainter&)>;

QPixmap paint(const Draw& draw) {
  QPixmap pm(kSize, kSize);
  // A new pixmap has undefined content; without the fill, the parts a glyph leaves free would show
  // it.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  draw(p);
  return pm;
}

// The invalid form: the picture with a red cross at the lower right.
QPixmap withError(const QPixmap& base) {
  // The copy shares its data until it is painted on, so the caller's picture keeps its look and
  // can serve as the normal icon.
  QPixmap pm = base;
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(200, 0, 0), 2.2));
  // The cross covers 9 to 15 both ways, which leaves the upper left of the picture readable.
  p.drawLine(QPointF(9, 9), QPointF(15, 15));
  p.drawLine(QPointF(15, 9), QPointF(9, 15));
  return pm;
}

void letters(QPainter& p, const QString& text, const QColor& color, const QRectF& box = QRectF(0, 0, 16, 16)) {
  QFont f;
  // Set in pixels, not points, so the screen's resolution does not change the fit: one character
  // gets 10, two or more get 7.
  f.setPixelSize(text.size() > 1 ? 7 : 10);
  f.setBold(true);
  p.setFont(f);
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
}

void tableGlyph(QPainter& p, const QColor& head, const QColor& body) {
  p.setPen(QPen(QColor(60, 60, 60), 1));
  p.setBrush(body);
  // The half coordinates put a 1-wide line on whole pixels: centred on 1.5, it covers 1 to 2.
  p.drawRect(QRectF(1.5, 2.5, 13, 11));
  p.fillRect(QRectF(2, 3, 12, 3), head);
  p.drawLine(QPointF(1.5, 9.5), QPointF(14.5, 9.5));
  // The column lines start at 6, where the head strip (3 to 6) ends, so they don't cut through it.
  p.drawLine(QPointF(6.5, 6), QPointF(6.5, 13.5));
  p.drawLine(QPointF(10.5, 6), QPointF(10.5, 13.5));
}

// A rounded tile in a colour with a short label: the glyph of most kinds.
Draw tile(const QColor& color, const QString& label) {
  // Colour and label are captured by value, because the function is kept and run after the
  // arguments are gone.
  return [color, label](QPainter& p) {
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(color);
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
    letters(p, label, Qt::white);
  };
}

Draw tableKind(const QColor& head, const QString& mark) {
  return [head, mark](QPainter& p) {
    tableGlyph(p, head, Qt::white);
    // Without a mark the plain table remains. A mark is centred in a box that starts at (4, 5), so
    // it sits towards the lower right.
    if (!mark.isEmpty()) {
      p.setBrush(QColor(255, 255, 255, 220));
      letters(p, mark, head.darker(150), QRectF(4, 5, 12, 11));
    }
  };
}

Draw columnKind(const QColor& color, const QString& mark) {
  return [color, mark](QPainter& p) {
    p.setPen(QPen(color.darker(150), 1));
    // A light fill with a much darker mark of the same hue keeps the letter readable on the narrow
    // bar.
    p.setBrush(color.lighter(150));
    p.drawRect(QRectF(4.5, 1.5, 7, 13));
    if (!mark.isEmpty()) letters(p, mark, color.darker(200));
  };
}

// One entry of the object list. With errorForm set, ImageList1 adds a second icon with the red
// cross under the key plus "_error".
struct Kind {
  const char* key;
  Draw draw;
  bool errorForm;
};

// Keys are lower case with underscores, the form TypeIconKey builds from a type name. They must be
// unique, since add throws on a repeat. "object" has to stay, with its error form, because
// TypeIconKey falls back on both.
std::vector<Kind> objectKinds() {
  const QColor blue(40, 90, 190), green(30, 140, 60), teal(0, 130, 140), purple(120, 60, 160), orange(210, 120, 20),
      brown(140, 90, 40), grey(110, 110, 110), red(180, 40, 40), navy(20, 40, 110), olive(110, 120, 20);
  return {
      {"object", tile(grey, "O"), true},
      {"db", [](QPainter& p) {
         p.setPen(QPen(QColor(40, 60, 120), 1));
         p.setBrush(QColor(120, 160, 230));
         p.drawRect(QRectF(2.5, 4, 11, 9));
         p.drawEllipse(QRectF(2.5, 1.5, 11, 5));
         // Qt counts arc angles in sixteenths of a degree, counter-clockwise from the right.
         // Starting at 180 and running 180 further draws the lower half, the drum's bottom rim.
         p.drawArc(QRectF(2.5, 10.5, 11, 5), 180 * 16, 180 * 16);
       }, false},
      {"user", [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(60, 110, 180));
         p.drawEllipse(QRectF(5, 1.5, 6, 6));
         p.drawRoundedRect(QRectF(2.5, 8.5, 11, 6.5), 3, 3);
       }, true},
      {"system", tile(navy, "S"), false},
      {"object_type", [](QPainter& p) {
         p.setPen(QPen(QColor(150, 120, 30), 1));
         p.setBrush(QColor(240, 205, 90));
         p.drawRect(QRectF(1.5, 4.5, 13, 9));
         p.drawRect(QRectF(1.5, 2.5, 6, 2));
       }, true},
      {"table", tableKind(blue, ""), true},
      {"view", tableKind(green, ""), true},
      {"materialized_view", tableKind(teal, "M"), true},
      {"sequence", tile(orange, "12"), true},
      {"index", tile(brown, "Ix"), true},
      {"procedure", tile(purple, "P"), true},
      {"function", tile(purple, "F"), true},
      {"package", tile(navy, "Pk"), true},
      {"package_body", tile(navy, "PB"), true},
      {"type", tile(olive, "T"), true},
      {"type_body", tile(olive, "TB"), true},
      {"java_class", tile(red, "Jc"), true},
      {"java_data", tile(red, "Jd"), true},
      {"java_resource", tile(red, "Jr"), true},
      {"library", tile(brown, "L"), true},
      {"synonym", tile(teal, "Sy"), true},
      {"trigger", tile(orange, "Tg"), true},
      {"directory", tile(grey, "D"), true},
      {"cluster", tile(blue, "C"), true},
      {"context", tile(grey, "Cx"), true},
      {"tablespace", tile(navy, "TS"), true},
      {"profile", tile(green, "Pf"), true},
      {"role", tile(green, "R"), true},
      {"queue", tile(teal, "Q"), true},
      {"consumer_group", tile(olive, "CG"), true},
      {"resource_plan", tile(olive, "RP"), true},
      {"program", tile(purple, "Pg"), true},
      {"schedule", tile(orange, "Sc"), true},
      {"window", tile(blue, "W"), true},
      {"window_group", tile(blue, "WG"), true},
      {"job", tile(brown, "J"), true},
      {"job_class", tile(brown, "JC"), true},
      {"job_queue", tile(brown, "JQ"), true},
      {"database_link", tile(teal, "@"), true},
      {"package_procedure", tile(purple.lighter(130), "p"), false},
      {"package_function", tile(purple.lighter(130), "f"), false},
      {"recyclebin", [](QPainter& p) {
         p.setPen(QPen(QColor(60, 60, 60), 1));
         p.setBrush(QColor(190, 200, 210));
         QPainterPath path;
         // The bin narrows downwards, from 10 wide at the top (3 to 13) to 7 at the bottom (4.5 to
         // 11.5); the line above it is the lid.
         path.moveTo(3, 4);
         path.lineTo(13, 4);
         path.lineTo(11.5, 15);
         path.lineTo(4.5, 15);
         path.closeSubpath();
         p.drawPath(path);
         p.drawLine(QPointF(2, 2.5), QPointF(14, 2.5));
       }, false},
      {"table_normal", tableKind(blue, ""), true},
      {"table_cluster", tableKind(blue, "C"), true},
      {"table_external", tableKind(blue, "E"), true},
      {"table_iot", tableKind(blue, "I"), true},
      {"table_partition", tableKind(blue, "P"), true},
      {"table_temporary", tableKind(blue, "T"), true},
      {"column", columnKind(grey, ""), false},
      {"column_char", columnKind(blue, "a"), false},
      {"column_number", columnKind(green, "9"), false},
      {"column_date", columnKind(orange, "d"), false},
      {"column_lob", columnKind(purple, "L"), false},
      {"column_raw", columnKind(brown, "r"), false},
      {"column_define", columnKind(teal, "u"), false},
      {"column_rowid", columnKind(grey, "#"), false},
  };
}

// Toolbar glyphs: shapes for the common commands, a labelled tile otherwise.
Draw toolGlyph(const QString& key) {
  // Keys are compared one by one and the first match returns. One without a shape falls through to
  // the labelled tile at the end.
  const QColor green(30, 150, 60), red(200, 40, 40), blue(40, 90, 190), grey(100, 100, 100);
  // Gives a function that draws a triangle pointing right, with its base at x0 and its tip at x0 +
  // 9.
  auto triangle = [](const QColor& c, double x0) {
    return [c, x0](QPainter& p) {
      p.setPen(Qt::NoPen);
      p.setBrush(c);
      QPainterPath path;
      path.moveTo(x0, 2);
      path.lineTo(x0 + 9, 8);
      path.lineTo(x0, 14);
      path.closeSubpath();
      p.drawPath(path);
    };
  };
  if (key == "execute" || key == "run" || key == "start") return triangle(green, 4);
  // From 3 the tip reaches 12, exactly where the bar begins.
  if (key == "next") return [=](QPainter& p) { triangle(blue, 3)(p); p.fillRect(QRectF(12, 2, 2, 12), blue); };
  if (key == "last") return [=](QPainter& p) { triangle(blue, 1)(p); triangle(blue, 6)(p); p.fillRect(QRectF(14, 2, 1.5, 12), blue); };
  if (key == "first") return [=](QPainter& p) {
    // Mirrors the "next" glyph: x becomes 16 - x, so the bar at 12 to 14 lands at 2 to 4 and the
    // triangle points left from 13 to 4. The restore undoes the mirroring for whatever is drawn
    // next.
    p.save(); p.translate(16, 0); p.scale(-1, 1); triangle(blue, 3)(p); p.fillRect(QRectF(12, 2, 2, 12), blue); p.restore();
  };
  if (key == "break" || key == "stop") return [=](QPainter& p) { p.setPen(Qt::NoPen); p.setBrush(red); p.drawRect(QRectF(3, 3, 10, 10)); };
  if (key == "breakpoint") return [=](QPainter& p) { p.setPen(Qt::NoPen); p.setBrush(red); p.drawEllipse(QRectF(3, 3, 10, 10)); };
  if (key == "commit" || key == "apply") return [=](QPainter& p) {
    p.setPen(QPen(green, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
  };
  if (key == "rollback") return [=](QPainter& p) {
    p.setPen(QPen(red, 2));
    // Starts at the top and runs 270 degrees counter-clockwise, which leaves the upper right
    // quarter open.
    p.drawArc(QRectF(3, 3, 10, 10), 90 * 16, 270 * 16);
    p.setBrush(red);
    p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(8, 5.5), QPointF(4.5, 3)}));
  };
  if (key == "refresh") return [=](QPainter& p) {
    p.setPen(QPen(green, 2));
    // Runs from 30 to 330 degrees, leaving a gap of 60 on the right below the arrowhead.
    p.drawArc(QRectF(3, 3, 10, 10), 30 * 16, 300 * 16);
    p.setBrush(green);
    p.drawPolygon(QPolygonF({QPointF(13, 1), QPointF(14, 7), QPointF(9, 5)}));
  };
  if (key == "close") return [=](QPainter& p) {
    p.setPen(QPen(grey, 2.2));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.drawLine(QPointF(12, 4), QPointF(4, 12));
  };
  if (key == "add" || key == "add1" || key == "add2") return [=](QPainter& p) {
    p.fillRect(QRectF(7, 2, 2.5, 12), green);
    p.fillRect(QRectF(2, 7, 12, 2.5), green);
    // "add1" and "add2" show their last character in the lower right corner; plain "add" has none.
    if (key != "add") letters(p, key.right(1), grey, QRectF(9, 9, 7, 7));
  };
  if (key == "delete") return [=](QPainter& p) { p.fillRect(QRectF(2, 7, 12, 2.5), red); };
  if (key == "open") return [](QPainter& p) {
    p.setPen(QPen(QColor(150, 120, 30), 1));
    p.setBrush(QColor(240, 205, 90));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
    p.drawRect(QRectF(1.5, 2.5, 6, 2));
  };
  if (key == "save") return [](QPainter& p) {
    p.setPen(QPen(QColor(30, 50, 100), 1));
    p.setBrush(QColor(70, 100, 170));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.fillRect(QRectF(4, 2, 8, 5), Qt::white);
  };
  if (key == "new") return [](QPainter& p) {
    p.setPen(QPen(QColor(80, 80, 80), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 1.5, 9, 13));
  };
  if (key == "lock" || key == "unlock") return [key](QPainter& p) {
    p.setPen(QPen(QColor(120, 100, 20), 1.6));
    // The shackle is an arc from the right side over the top. 180 degrees close it on the left;
    // 120 stop short, so the lock looks open.
    p.drawArc(QRectF(4.5, 1.5, 7, 8), 0, key == "lock" ? 180 * 16 : 120 * 16);
    p.setBrush(QColor(220, 180, 40));
    p.drawRect(QRectF(3, 7, 10, 7));
  };
  static const QHash<QString, QString> labels = {
      {"logon", "Lg"}, {"traceon", "T+"}, {"traceoff", "T-"}, {"grid", "G"}, {"change", "Ch"},
      {"listsql", "≡"}, {"prevsql", "◂"}, {"nextsql", "▸"}, {"column", "Co"}, {"script", "Sc"},
      {"ddl", "DL"}, {"lt", "Lt"}, {"stepinto", "↓"}, {"stepover", "↷"}, {"stepout", "↑"},
      {"stepexception", "!"}, {"sql", "SQ"}, {"col_char", "a"}, {"col_number", "9"}, {"col_date", "d"},
      {"col_raw", "r"}, {"coalesce", "Cl"}, {"screen", "Sn"}, {"auto", "Au"}, {"kill", "K"},
      {"background", "Bg"}, {"servercursor", "SC"}};
  // A key missing from the table is labelled with its first two characters, so "print" would show
  // "pr".
  return tile(blue, labels.value(key, key.left(2)));
}

}  // namespace

QIcon ApplicationIcon() {
  // A database drum with a "T", drawn on the 16-unit grid at each size.
  QIcon icon;
  // Each size is painted anew through the scale instead of being stretched from 16, so edges stay
  // sharp. At 48 the factor is 3, and a line at 1.5 falls on 4.5.
  for (int size : {16, 24, 32, 48, 64}) {
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 16.0, size / 16.0);
    p.setPen(QPen(QColor(20, 40, 110), 0.8));
    p.setBrush(QColor(40, 90, 190));
    p.drawRect(QRectF(1.5, 3.5, 13, 10));
    p.drawEllipse(QRectF(1.5, 11, 13, 4.5));
    p.setPen(Qt::NoPen);
    // Painted without a pen in the body colour, to cover the outlines that cross where the body
    // meets the bottom ellipse. The lid comes after it, over the body's upper edge.
    p.drawRect(QRectF(1.9, 12, 12.2, 1.5));
    p.setPen(QPen(QColor(20, 40, 110), 0.8));
    p.setBrush(QColor(140, 180, 240));
    p.drawEllipse(QRectF(1.5, 1, 13, 4.5));
    letters(p, QStringLiteral("T"), Qt::white, QRectF(0, 5, 16, 10));
    // The painter must let go of the pixmap before the icon takes it.
    p.end();
    icon.addPixmap(pm);
  }
  return icon;
}

const IconRegistry& ImageList1() {
  static const IconRegistry list = [] {
    IconRegistry r;
    for (const Kind& k : objectKinds()) {
      const QPixmap pm = paint(k.draw);
      // The same picture serves both forms: "table" is added as it is, and "table_error" with the
      // cross over it. "db" has errorForm false and gets one icon only.
      r.add(QString::fromLatin1(k.key), QIcon(pm));
      if (k.errorForm) r.add(QString::fromLatin1(k.key) + QStringLiteral("_error"), QIcon(withError(pm)));
    }
    return r;
  }();
  return list;
}

const IconRegistry& ToolbarImages() {
  static const IconRegistry list = [] {
    IconRegistry r;
    // This order becomes the registry's order. A new key needs a shape or label in toolGlyph, or
    // it gets the two-character tile; a repeated one makes add throw while the list is built.
    const char* keys[] = {"logon", "new", "open", "save", "execute", "break", "commit", "rollback", "next", "last",
                          "traceon", "traceoff", "grid", "lock", "unlock", "add", "delete", "change", "listsql",
                          "prevsql", "nextsql", "close", "refresh", "apply", "column", "script", "ddl", "lt",
                          "start", "run", "stepinto", "stepover", "stepout", "stepexception", "breakpoint", "add1",
                          "add2", "sql", "col_char", "col_number", "col_date", "col_raw", "coalesce", "screen",
                          "first", "stop", "auto", "kill", "background", "servercursor"};
    for (const char* k : keys) r.add(QString::fromLatin1(k), QIcon(paint(toolGlyph(QString::fromLatin1(k)))));
    return r;
  }();
  return list;
}

// "PACKAGE BODY" marked invalid becomes "package_body_error".
QString TypeIconKey(const QString& objectType, bool invalid, const IconRegistry& list) {
  QString key = objectType.toLower();
  key.replace(' ', '_');
  if (invalid) key += QStringLiteral("_error");
  if (list.has(key)) return key;
  // An invalid type without an error form, such as "SYSTEM", gives "object_error" and not its
  // normal icon, so the invalid state still shows. The fallback is not looked up, so the list
  // passed in must hold both general keys, as ImageList1 does.
  return invalid ? QStringLiteral("object_error") : QStringLiteral("object");
}

}  // namespace tarvik::ui
