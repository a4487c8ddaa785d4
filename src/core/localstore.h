#pragma once
// The local settings store: the SQLite file "oracle" in the program folder,
// reached through the Jet provider, opened and closed around each operation.
// Tables Logon, Open, Item and Breakpoint.

#include <QString>

#include <cstdint>
#include <memory>

#include "core/globals.h"
#include "core/queries.h"

namespace tarvik::ado {
class Connection;
}

namespace tarvik::core {

// The store's connection of the operation under way.
inline std::shared_ptr<ado::Connection> LocalStoreConnection;

QString LocalStoreConnectionString();
// Opens the store into `connection` (creating the file and its tables when
// the file is missing); on failure the error box and false.
bool OpenLocalStore(std::shared_ptr<ado::Connection>& connection);
// Rows of Logon, newest first: columns 1 UserName, 2 Password, 3 DataSource,
// 4 ConnectAs, 5 LastConnected. Returns n; 0 none or no store; -1 failure.
int32_t LoadLogonHistory(QueryTable& table);
// Refills the toolbar's logon drop-down from the store (unless it is empty).
void RefreshLogonMenu();
// Refills the toolbar's recent-file drop-down from the store.
void RefreshRecentFileMenu();
// Records a logon as typed (at most 10 kept, the oldest dropped first).
void SaveLogon(const QString& userName, const QString& password, const QString& dataSource);
// Records an opened file with its open type ("0", "1" or "2").
void SaveRecentFile(const QString& path, const QString& openType);
// Stores one font's six rows in one transaction.
void SaveFontSetting(const FontSetting& font);
// Names the four fonts and reads their fields from the store.
void LoadFontSettings();

}  // namespace tarvik::core
