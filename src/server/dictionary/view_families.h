#pragma once
// How the dictionary's views are declared: a family gives the DBA_ form's
// columns and rows; ALL_ adds the visibility condition, USER_ the owner's.

#include <string>
#include <vector>

#include "server/dictionary/dictionary.h"

namespace tarvik::server::dictionary {

enum FormMask { kAll = 1, kDba = 2, kUser = 4 };

struct Family {
  const char* suffix;      // OBJECTS -> ALL_OBJECTS, DBA_OBJECTS, USER_OBJECTS
  const char* columns;     // "NAME TYPE, ..." in Oracle's order (DBA_ form)
  const char* body;        // SQLite SELECT yielding those columns in order
  const char* ownerColumn;  // dropped from USER_ unless keepOwner; "" when none
  const char* allCondition;  // rows of ALL_ (on the view's column names)
  bool keepOwnerInUser = false;
  int forms = kAll | kDba | kUser;
  const char* userCondition = nullptr;  // default: ownerColumn = dd_user()
  const char* userDrops = nullptr;      // another column USER_ drops (TABLE_OWNER of index columns)
};

// A single view with its columns and SQLite SELECT.
struct Single {
  const char* name;
  ViewAccess access;
  const char* columns;
  const char* body;
};

const std::vector<Family>& schemaFamilies();
const std::vector<Family>& schedulerFamilies();
const std::vector<Single>& securityViews();
const std::vector<Single>& dynamicViews();
const std::vector<Single>& monitorViews();
const std::vector<Single>& logViews();

std::vector<ViewColumn> parseColumns(const char* spec);

}  // namespace tarvik::server::dictionary
