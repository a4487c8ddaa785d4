#pragma once
// What an opener tells an editor window about the object to show. It is
// passed by value: a window keeps its own copy, so nothing an opener left
// behind can leak into the next window.

#include <QString>

namespace tarvik::core {

struct EditorRequest {
  QString RequestDatabase;    // MainDatabaseName or a database link name
  QString RequestOwner;
  QString RequestType;        // upper case with blanks: TABLE, PACKAGE BODY
  QString RequestName;        // empty for a new object
  QString RequestObjectId;    // the node key without the database segment
  QString RequestMode;        // "new", "view" or "edit"
  QString RequestSubprogram;  // a package subprogram right-clicked in the browser
  QString RequestOverload;
  int RequestLine = 0;         // a source line to show (Find Source); 0 for none
};

}  // namespace tarvik::core
