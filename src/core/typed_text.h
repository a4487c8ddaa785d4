#pragma once
// Names and values the user typed, checked before a statement is built with
// them: what goes into SQL as typed is one identifier (or a value that ends
// no statement), anything else is refused saying what is wrong with it.

#include <QString>

namespace tarvik::core {

// A name the user typed, as a statement writes it: as typed (blanks around
// it kept) when it is one identifier (a plain name in any case, or a name in
// double quotes holding no further double quote; with `dotted`, plain parts
// joined by dots too). Anything else throws RuntimeError(ErrInvalidCall)
// saying what is wrong with the name, before a statement is built with it.
QString TypedIdent(const QString& typed, bool dotted = false);
// What TypedIdent finds wrong with the name; empty when nothing is.
QString TypedNameFault(const QString& typed, bool dotted = false);
// A name as a statement writes it: one the dictionary gave (`loaded`)
// quoted where it needs it, one the user typed through TypedIdent (as
// typed, else it throws); empty stays empty.
QString ScriptName(const QString& name, bool loaded);
// The owner and a dot before a name, nothing for the logged-on user, an
// empty owner and PUBLIC; the owner written as ScriptName writes it.
QString ScriptOwnerPrefix(const QString& owner, bool loaded);
// A password the user typed for IDENTIFIED BY, checked as a name is; the
// refusal does not repeat it.
QString TypedPassword(const QString& typed);
// A value the user typed that a statement takes as SQL text (a type, a
// default, a condition, a size), as typed when it ends no statement: no
// ";" and no line comment outside quotes, every quote and comment closed.
// Anything else throws RuntimeError(ErrInvalidCall) saying so, so a
// script cut at ";" CR LF never runs what came from inside the value.
QString TypedFragment(const QString& typed);
// A privilege the user typed (words of letters and "_" between single
// blanks, "SELECT", "CREATE ANY TABLE"), trimmed; else it throws.
QString TypedPrivilege(const QString& typed);

}  // namespace tarvik::core
