#include "mainwin/browser_nodes.h"

namespace tarvik::mainwin {

// Tags are one or two letters; every node added asks for its class.
KeyClass KeyClassOfTag(const QString& tag) {
  const auto at = [&](int i) { return tag[i].unicode(); };
  if (tag.size() == 1) {
    switch (at(0)) {
      case 'D': return KeyClass::Root;
      case 'U': return KeyClass::UserLevel;
      case 'T': return KeyClass::Folder;
      case 'O': return KeyClass::Object;
      case 'C': return KeyClass::Child;
      default: return KeyClass::Placeholder;
    }
  }
  if (tag.size() == 2) {
    if (tag == kTagSystemObject || tag == kTagRecycleBinDba || tag == kTagRecycleBinUser)
      return KeyClass::UserLevel;
    if (tag == kTagSystemType) return KeyClass::Folder;
    if (tag == kTagSystemItem || tag == kTagRecycleBinEntry) return KeyClass::Object;
    if (tag == kTagSubprogram) return KeyClass::Child;
  }
  return KeyClass::Placeholder;
}

QString KeyRest(const QString& key, int rootLength) { return key.mid(rootLength + 1); }

QString LastKeySegment(const QString& key) {
  const int at = key.lastIndexOf('\\');
  return at < 0 ? key : key.mid(at + 1);
}

bool IsPlainWholeNumber(const std::string& decimal) {
  const size_t n = decimal.size();
  if (n == 0 || n > 15 || decimal[0] == '0') return false;
  for (char c : decimal)
    if (c < '0' || c > '9') return false;
  return true;
}

QString PlainWholeNumber(const std::string& decimal) {
  return IsPlainWholeNumber(decimal) ? QString::fromLatin1(decimal.data(), qsizetype(decimal.size())) : QString();
}

QString PlainValueText(const server::Value& value) {
  using Kind = server::Value::Kind;
  const std::string& raw = value.raw();
  switch (value.kind()) {
    case Kind::Text:
    case Kind::Date:
    case Kind::Timestamp:
    case Kind::Interval: return QString::fromStdString(raw);
    case Kind::Number: return raw.empty() || raw.back() == '0' ? QString() : PlainWholeNumber(raw);
    case Kind::Null:
    case Kind::Binary: break;
  }
  return QString();
}

RequestFill RequestFillFor(const QString& tag, const QStringList& up, const QString& key,
                           const QString& parentKey) {
  auto text = [&](int n) { return n < up.size() ? up[n] : QString(); };
  auto upper = [&](int n) { return text(n).toUpper(); };
  const int rootLength = up.isEmpty() ? 0 : int(up.last().size());
  RequestFill f;
  f.dispatch = true;
  if (tag == kTagDatabase) {
    f.database = text(0);
  } else if (tag == kTagUser) {
    f.database = text(1);
    f.owner = text(0);
  } else if (tag == kTagObjectType) {
    f.database = text(2);
    f.owner = text(1);
    f.type = upper(0);
  } else if (tag == kTagObject) {
    f.database = text(3);
    f.owner = text(2);
    f.type = upper(1);
    f.name = text(0);
    f.setObjectId = true;
    f.objectId = KeyRest(key, rootLength);
  } else if (tag == kTagSubprogram) {
    f.database = text(4);
    f.owner = text(3);
    f.type = upper(2);
    f.name = text(1);
    f.setObjectId = true;
    f.objectId = KeyRest(parentKey, rootLength);
    f.setSubprogram = true;
    f.subprogram = text(0);
    f.overload = LastKeySegment(key);
  } else if (tag == kTagRecycleBinDba || tag == kTagRecycleBinUser || tag == kTagSystemObject) {
    f.database = text(1);
  } else if (tag == kTagRecycleBinEntry) {
    f.database = text(2);
  } else if (tag == kTagSystemType) {
    f.database = text(2);
    f.type = upper(0);
  } else if (tag == kTagSystemItem) {
    f.database = text(3);
    f.type = upper(1);
    f.name = text(0);
    f.setObjectId = true;
    f.objectId = KeyRest(key, rootLength);
  } else {
    f.dispatch = false;
  }
  return f;
}

}  // namespace tarvik::mainwin
