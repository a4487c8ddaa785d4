#pragma once
// An ADO-like command: a text with parameters bound by position. The n-th
// appended parameter fills the n-th marker (":NAME" or "?"), whatever its
// name; parameters beyond the markers are ignored by the server.

#include <QString>
#include <QVariant>

#include <vector>

#include "platform/ado/connection.h"
#include "platform/ado/constants.h"

namespace tarvik::ado {

class Recordset;
namespace detail {
struct RecordsetState;
}

class Parameter {
 public:
  Parameter() = default;
  Parameter(QString name, DataTypeEnum type, ParameterDirectionEnum direction, long size, QVariant value)
      : name_(std::move(name)), type_(type), direction_(direction), size_(size), value_(std::move(value)) {}

  QString Name() const { return name_; }
  void setName(const QString& n) { name_ = n; }
  DataTypeEnum Type() const { return type_; }
  void setType(DataTypeEnum t) { type_ = t; }
  ParameterDirectionEnum Direction() const { return direction_; }
  void setDirection(ParameterDirectionEnum d) { direction_ = d; }
  long Size() const { return size_; }
  void setSize(long s) { size_ = s; }
  // An invalid QVariant is NULL. After execution OUT and IN OUT
  // parameters hold what the statement assigned.
  QVariant Value() const { return value_; }
  void setValue(const QVariant& v) { value_ = v; }

 private:
  QString name_;
  DataTypeEnum type_ = adVarChar;
  ParameterDirectionEnum direction_ = adParamInput;
  long size_ = 0;
  QVariant value_;
};

class ParameterCollection {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  // By position (from 0) or by name (case-insensitive); raises AdoError
  // when there is none.
  Parameter& Item(int index);
  Parameter& Item(const QString& name);
  Parameter& operator[](int index) { return Item(index); }
  Parameter& operator[](const QString& name) { return Item(name); }
  void Append(const Parameter& p) { items_.push_back(p); }
  // Removes by name (case-insensitive) or position; raises AdoError when there is none.
  void Delete(const QString& name);
  void Delete(int index);
  // Our parameters are never derived from the server; nothing to refresh.
  void Refresh() {}
  void Clear() { items_.clear(); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }

 private:
  std::vector<Parameter> items_;
};

class Command {
 public:
  Command() = default;

  Connection ActiveConnection() const { return connection_; }
  void setActiveConnection(const Connection& c) { connection_ = c; hasConnection_ = true; }
  QString CommandText() const { return text_; }
  void setCommandText(const QString& t) { text_ = t; }
  CommandTypeEnum CommandType() const { return type_; }
  void setCommandType(CommandTypeEnum t) { type_ = t; }
  int CommandTimeout() const { return timeout_; }
  void setCommandTimeout(int s) { timeout_ = s; }
  bool Prepared() const { return prepared_; }
  void setPrepared(bool p) { prepared_ = p; }

  Parameter CreateParameter(const QString& name = QString(), DataTypeEnum type = adEmpty,
                            ParameterDirectionEnum direction = adParamInput, long size = 0,
                            const QVariant& value = QVariant()) const {
    return Parameter(name, type, direction, size, value);
  }
  ParameterCollection& Parameters() { return params_; }

  // Runs the text with the parameters; a query gives an open forward-only
  // recordset. adAsyncExecute in `options` pumps events while it runs.
  Recordset Execute(long* recordsAffected = nullptr, long options = adOptionUnspecified);

 private:
  friend class Recordset;
  // Runs the text into `st` (whose cursor and lock types are set).
  void executeInto(detail::RecordsetState& st, long options);

  Connection connection_;
  bool hasConnection_ = false;
  QString text_;
  CommandTypeEnum type_ = adCmdUnspecified;
  int timeout_ = 30;
  bool prepared_ = false;
  ParameterCollection params_;
};

}  // namespace tarvik::ado
