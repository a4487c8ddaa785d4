#pragma once
// Large values read from the server for the value viewer: a CLOB in
// pieces, a BLOB or BFILE copied to the picture file, a LONG as text. The
// OO4O worksheet's cell buttons and the viewer's own grid read them the
// same way.

#include <QString>

#include <functional>

namespace tarvik::oo4o {
class OraField;
}

namespace tarvik::core {

// The characters one read of a CLOB asks for.
inline constexpr long ClobPieceSize = 64000;

// The placeholder a grid shows for a large value of this OraIDataType
// ("{CLOB}", "{Table}", ...); empty for the codes shown as text.
QString LargeValuePlaceholder(int oraIDataType);

// For "{CLOB}", "{BLOB}", "{BFILE}", "{Long}" and "{LongRaw}": empties
// ValueEditorText, takes the field from `position` (which puts the rowset
// on the clicked row) and reads its value into ValueEditorText, or copies
// a picture over "image.dat" and sets ValueEditorKind to "IMAGE". False,
// with nothing done, for any other text. Failures raise; the value objects
// go with them.
bool ReadLargeValue(const QString& placeholder, const std::function<oo4o::OraField&()>& position);

}  // namespace tarvik::core
