// The table's CREATE and ALTER scripts.

#include "editors/table/frm_table.h"

namespace tarvik::editors {

bool frmTable::BuildCreateStatement(QString& text) {
  text.clear();
  return true;
}

bool frmTable::BuildAlterStatement(QString& text) {
  text.clear();
  return true;
}

}  // namespace tarvik::editors
