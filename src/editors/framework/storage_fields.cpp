#include "editors/framework/storage_fields.h"

#include "platform/ui/controls.h"

namespace tarvik::editors {

namespace {

// A maximum extent count from here up is "unlimited".
constexpr double kUnlimitedExtents = 2147483645;

}  // namespace

void ShowMaxExtents(const QString& value, ui::TextBox* maxExtents, ui::CheckBox* unlimited) {
  const bool isUnlimited = value.toDouble() >= kUnlimitedExtents;
  maxExtents->setText(isUnlimited ? QString() : value);
  unlimited->setValue(isUnlimited ? 1 : 0);
}

void ShowStorageRow(const StorageFields& f, const std::function<QString(const char*)>& column) {
  f.tablespace->setText(column("TABLESPACE_NAME"));
  f.pctFree->setText(column("PCT_FREE"));
  f.iniTrans->setText(column("INI_TRANS"));
  f.maxTrans->setText(column("MAX_TRANS"));
  f.initialExtent->setText(column("INITIAL_EXTENT"));
  f.nextExtent->setText(column("NEXT_EXTENT"));
  f.minExtents->setText(column("MIN_EXTENTS"));
  ShowMaxExtents(column("MAX_EXTENTS"), f.maxExtents, f.unlimited);
  f.pctIncrease->setText(column("PCT_INCREASE"));
}

}  // namespace tarvik::editors
