#include "editors/framework/column_types.h"

namespace tarvik::editors {

// RAW, NVARCHAR2 and NCHAR keep their sizes too, so a recreated column is
// the column that was loaded.
QStringList ColumnTypeLines() {
  return {
      QStringLiteral("       lower(a.DATA_TYPE) || decode(a.DATA_TYPE, 'VARCHAR2', '(' || a.DATA_LENGTH || ')', "),
      QStringLiteral("           'CHAR', '(' || a.DATA_LENGTH || ')', "),
      QStringLiteral("           'RAW', '(' || a.DATA_LENGTH || ')', "),
      QStringLiteral("           'NVARCHAR2', '(' || a.CHAR_LENGTH || ')', "),
      QStringLiteral("           'NCHAR', '(' || a.CHAR_LENGTH || ')', "),
      QStringLiteral("           'NUMBER', decode( nvl(a.DATA_PRECISION, 0), 0, '', "),
      QStringLiteral("               decode( nvl(a.DATA_SCALE, 0), 0, '(' || a.DATA_PRECISION || ')', "),
      QStringLiteral("                   '(' || a.DATA_PRECISION || ',' || a.DATA_SCALE || ')'))) as TYPE"),
  };
}

}  // namespace tarvik::editors
