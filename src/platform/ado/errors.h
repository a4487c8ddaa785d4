#pragma once
// Errors of the client layer: raised as AdoError and kept in the
// connection's Errors collection until the reader clears it, as ADO does.

#include <QString>

#include <stdexcept>
#include <vector>

namespace tarvik::ado {

class Error {
 public:
  Error() = default;
  Error(long number, QString description, long nativeError = 0, QString source = QString())
      : number_(number), description_(std::move(description)), nativeError_(nativeError), source_(std::move(source)) {}
  // ADO's error number (an HRESULT, see ErrorValueEnum).
  long Number() const { return number_; }
  // The full text, for a server error "ORA-00942: table or view does not exist" (may hold LFs).
  QString Description() const { return description_; }
  // The ORA- code for a server error, else 0.
  long NativeError() const { return nativeError_; }
  QString Source() const { return source_; }
  QString SQLState() const { return QString(); }

 private:
  long number_ = 0;
  QString description_;
  long nativeError_ = 0;
  QString source_;
};

// The error a failed call raises. what() is the description in UTF-8.
class AdoError : public std::runtime_error {
 public:
  explicit AdoError(const Error& e) : std::runtime_error(e.Description().toStdString()), error_(e) {}
  AdoError(long number, const QString& description, long nativeError = 0)
      : AdoError(Error(number, description, nativeError)) {}
  const Error& error() const { return error_; }
  long Number() const { return error_.Number(); }
  QString Description() const { return error_.Description(); }
  long NativeError() const { return error_.NativeError(); }

 private:
  Error error_;
};

class ErrorCollection {
 public:
  int Count() const { return static_cast<int>(errors_.size()); }
  const Error& Item(int index) const { return errors_.at(static_cast<size_t>(index)); }
  const Error& operator[](int index) const { return Item(index); }
  void Clear() { errors_.clear(); }
  void Append(const Error& e) { errors_.push_back(e); }
  auto begin() const { return errors_.begin(); }
  auto end() const { return errors_.end(); }

 private:
  std::vector<Error> errors_;
};

}  // namespace tarvik::ado
